/*
 * Writes a reference as text: 1.0 with unit V gives "1.0 V".
 */
#include "model/LevelReference.h"

#include "model/NumberText.h"

namespace sonvarex {

std::string valueWithUnit(const LevelReference& reference)
{
    return realText(reference.v) + " " + reference.u;
}

} // namespace sonvarex

#pragma once
// What the value panel computes at every refresh, and the titles and column counts of its cards. No widgets.

#include <string>
#include <vector>

#include "screens/measurement/ValueLists.h"

namespace sonvarex::ui {

// The chains a panel evaluates: the one at selectedInput when that is a valid position, else every chain in
// order. With noInput (a page that shows no input) none.
std::vector<const ProcessingChain*> panelChains(const ChainList& chains, int selectedInput, bool noInput = false);

// Evaluates every row for every chosen chain and stores the cells into the rows. While the analysis does not
// run its meters hold no live values (some reset when it stops, others keep theirs): a row keeps the cells it
// last showed for the same inputs, and a row without them shows "--" for each, so a stopped page shows all its
// last values or none.
void refreshPanelValues(ValueList& items, const ChainList& chains, int selectedInput, bool noInput = false,
                        bool running = true);

// The units of the row's cells joined with ", ", empty units skipped only while nothing is collected.
std::string cardUnits(const ValueItem& item);
// The label, followed by " (" units ")" when there are units.
std::string cardTitle(const ValueItem& item);

// Cards per row of the landscape layout: 3 when several inputs share each card, else 4; never more than
// the rows of the list.
int landscapeColumns(std::size_t shownInputs, bool allInputsTogether, std::size_t items);
int portraitColumns(std::size_t items);

// The narrowest a card is laid out: room for a short title and a value before they are cut.
constexpr int narrowestCard = 180;
// The cards per row that the panel's width holds: the layout's count, fewer where the width does not hold that
// many cards of narrowestCard with spacing between them, at least 1. An unknown width (0 or less) holds them all.
int columnsForWidth(int columns, int width, int spacing);

} // namespace sonvarex::ui

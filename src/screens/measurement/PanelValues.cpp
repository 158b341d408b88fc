#include "screens/measurement/PanelValues.h"

#include <algorithm>

namespace sonvarex::ui {

std::vector<const ProcessingChain*> panelChains(const ChainList& chains, int selectedInput, bool noInput)
{
    std::vector<const ProcessingChain*> chosen;
    if (noInput)
        return chosen;
    if (selectedInput >= 0 && static_cast<std::size_t>(selectedInput) < chains.size()) {
        chosen.push_back(chains[static_cast<std::size_t>(selectedInput)].get());
        return chosen;
    }
    for (const auto& chain : chains)
        chosen.push_back(chain.get());
    return chosen;
}

void refreshPanelValues(ValueList& items, const ChainList& chains, int selectedInput, bool noInput, bool running)
{
    const auto chosen = panelChains(chains, selectedInput, noInput);
    std::vector<int> inputs;
    for (const ProcessingChain* chain : chosen) {
        const auto found =
            std::find_if(chains.begin(), chains.end(), [chain](const auto& c) { return c.get() == chain; });
        inputs.push_back(found == chains.end() ? -1 : static_cast<int>(found - chains.begin()));
    }
    // Kept only when every row shows these inputs, so no row is newer than another.
    bool kept = !running && !items.empty();
    for (const ValueItem& item : items) {
        std::vector<int> shown;
        for (const ValueCell& cell : item.cells)
            shown.push_back(cell.inputIndex);
        kept = kept && !shown.empty() && shown == inputs;
    }
    if (kept)
        return;
    for (ValueItem& item : items) {
        std::vector<ValueCell> cells;
        cells.reserve(chosen.size());
        for (const ProcessingChain* chain : chosen) {
            ValueCell cell;
            if (item.valueFunction) {
                const ValueLabel label = item.valueFunction(*chain);
                cell.text = running ? label.value : std::string("--");
                cell.unit = label.unit;
            } else {
                cell.text = "--";
            }
            cell.inputIndex = inputs[cells.size()];
            cells.push_back(std::move(cell));
        }
        item.cells = std::move(cells);
    }
}

std::string cardUnits(const ValueItem& item)
{
    std::string units;
    for (const ValueCell& cell : item.cells) {
        if (units.empty())
            units = cell.unit;
        else
            units += ", " + cell.unit;
    }
    return units;
}

std::string cardTitle(const ValueItem& item)
{
    const std::string units = cardUnits(item);
    return units.empty() ? item.label : item.label + " (" + units + ")";
}

int landscapeColumns(std::size_t shownInputs, bool allInputsTogether, std::size_t items)
{
    const int columns = shownInputs > 1 && allInputsTogether ? 3 : 4;
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(columns), items));
}

int portraitColumns(std::size_t items)
{
    return static_cast<int>(std::min<std::size_t>(2, items));
}

int columnsForWidth(int columns, int width, int spacing)
{
    const int wanted = std::max(columns, 1);
    if (width <= 0)
        return wanted;
    const int held = (width + spacing) / (narrowestCard + spacing);
    return std::clamp(held, 1, wanted);
}

} // namespace sonvarex::ui

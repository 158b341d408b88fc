#pragma once
// A colour map that colours only the columns that changed since it last drew: a spectrogram adds a column per
// frame, and QCPColorMap recolours every cell of its image whenever any cell changes.

#include <qcustomplot.h>

#include <span>
#include <vector>

namespace sonvarex::ui {

// A perceptual palette (dark blue through green to yellow, even steps of lightness), built from a few stops.
QCPColorGradient perceptualGradient();

class SpectrogramColorMap : public QCPColorMap {
    Q_OBJECT
public:
    SpectrogramColorMap(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // columns x rows cells over the key and value ranges, each in the lowest colour until set.
    void setGrid(int columns, int rows, const QCPRange& keys, const QCPRange& values);
    // The levels of one column, row 0 lowest; a level that is no finite number shows the lowest colour. Cells
    // change only through here: a cell set on data() directly is coloured at the next full recolour only.
    void setColumn(int column, std::span<const float> levels);
    // The colour scale: top is the level of the top colour, range the dB below it down to the lowest.
    void setLevelScale(double top, double range);
    // The grid as a ring of the last columns: column first is drawn at the low end of the keys, the columns after
    // it follow and those before it come last. Moving it turns the image round and colours only the columns set
    // since, so a live view that reuses its oldest column for a new one recolours no other.
    void setFirstColumn(int first);
    int firstColumn() const { return first; }

    // Columns the last image update coloured: all of them after a change of grid, scale or palette.
    int lastColouredColumns() const { return coloured; }
    const QImage& mapImage() const { return mMapImage; }

protected:
    void updateMapImage() override;

private:
    std::vector<int> pending;       // columns set since the last update, each once
    std::vector<char> isPending;    // per column
    std::vector<double> columnValues;
    std::vector<QRgb> columnColours;
    bool recolourAll = true;
    int coloured = 0;
    int first = 0; // the ring's first column
    int shownFirst = 0; // the first column the image was turned to
};

} // namespace sonvarex::ui

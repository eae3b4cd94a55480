// A view drawn in character cells of the pattern font, at exactly the size
// its rows of characters take: the test lines and the sample and ornament
// editors.
#pragma once

#include <QWidget>

#include "editor/text_rows.h"

namespace zk {

class CharCellView : public QWidget {
public:
    explicit CharCellView(QWidget* parent);

    // The editor font and notation settings changed: measure again and redraw.
    void applyFont();

protected:
    CharCell cell_;
};

} // namespace zk

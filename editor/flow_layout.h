// A layout that places its items in rows, left to right, starting a new row
// when the next item does not fit the width: the editor window's header
// wraps instead of cutting controls off in a narrow window.
#pragma once

#include <QLayout>
#include <QList>

namespace zk {

class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 2);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // One row of everything: the width it takes unwrapped.
    QSize sizeHint() const override;
    // The widest item: narrower than that nothing fits.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures); returns the height used.
    int arrange(const QRect& rect, bool place) const;
    QList<QLayoutItem*> items_;
};

} // namespace zk

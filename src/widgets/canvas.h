#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMouseEvent;

namespace orvane {

// A drawing area of numbered items: ovals and images.
//
// Every item receives the next number, 1, 2, 3, ..., in creation order
// whatever its kind, and numbers are never reused. An item carries tags and
// lies above every item created before it. Positions are pixels from the
// widget's top-left corner, border included, in the same terms as the
// positions of its mouse events; the border is drawn over the items.
//
// GUI thread only.
class Canvas : public QFrame {
    Q_OBJECT

public:
    using ItemId = int;
    enum class ItemKind { Oval, Image };

    // How near, in pixels, the pointer must be to an item to be over it.
    static constexpr double close_enough = 1.0;

    // `requested_size` is the size the canvas asks of its layout; it may get
    // less (it does not scroll) or more.
    explicit Canvas(QSize requested_size, QWidget* parent = nullptr);

    // An oval inscribed in `box`, filled with `fill`, outlined 1 pixel black.
    ItemId create_oval(const QRectF& box, const QColor& fill, const QStringList& tags);
    // An image with its top-left (north-west) corner at `north_west`.
    ItemId create_image(QPoint north_west, const QPixmap& image, const QStringList& tags);

    // Item numbers in stacking order, lowest first.
    std::vector<ItemId> items() const;
    std::vector<ItemId> find_withtag(const QString& tag) const;
    // The topmost item under `point`, if any (the pointer's "current" item).
    std::optional<ItemId> item_at(QPoint point) const;

    bool contains_item(ItemId id) const;
    // The accessors below throw Error for a number that names no item.
    ItemKind kind(ItemId id) const;
    QRectF bbox(ItemId id) const;
    QStringList tags(ItemId id) const;
    QColor fill(ItemId id) const;    // invalid for an image
    QPixmap image(ItemId id) const;  // null for an oval

    // Deleting a number that names no item does nothing.
    void delete_item(ItemId id);
    void delete_withtag(const QString& tag);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Any mouse button press on the canvas.
    void mouse_pressed(const QMouseEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Item {
        ItemId id;
        ItemKind kind;
        QRectF box;  // the oval's box, or the image's rectangle
        QColor fill;
        QPixmap image;
        QStringList tags;
    };

    ItemId add_item(Item item);
    const Item& item(ItemId id) const;
    static bool is_under(const Item& item, QPoint point);

    std::vector<Item> items_;  // stacking order, lowest first
    ItemId next_id_ = 1;
    QSize requested_size_;
};

}  // namespace orvane

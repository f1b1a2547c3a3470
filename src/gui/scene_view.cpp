#include "scene_view.h"

#include <QGraphicsScene>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The zoom factor of one wheel step (120 eighths of a degree): 1.2.
double zoom_factor(int angle_delta)
{
    return std::pow(1.2, angle_delta / 120.0);
}

}  // namespace

SceneView::SceneView(QWidget* parent) : QGraphicsView(parent)
{
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::NoAnchor);  // wheelEvent anchors the zoom itself
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
}

SceneView::~SceneView()
{
    setScene(nullptr);  // before the scene goes
}

void SceneView::show_scene(std::unique_ptr<QGraphicsScene> scene)
{
    setScene(scene.get());
    scene_ = std::move(scene);
    fit();
}

void SceneView::fit()
{
    following_size_ = true;
    if (!scene_) return;
    // A margin of 4% each side keeps what lies on the edge clear of the frame.
    const QRectF whole = scene_->itemsBoundingRect().united(scene_->sceneRect());
    const double margin = 0.04 * std::max(whole.width(), whole.height());
    fitInView(whole.adjusted(-margin, -margin, margin, margin), Qt::KeepAspectRatio);
}

void SceneView::wheelEvent(QWheelEvent* event)
{
    if (!scene_ || event->angleDelta().y() == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    following_size_ = false;
    // The scene point under the pointer stays there: scale, then scroll by
    // what it moved.
    const QPoint pointer = event->position().toPoint();
    const QPointF anchor = mapToScene(pointer);
    const double factor = zoom_factor(event->angleDelta().y());
    scale(factor, factor);
    const QPointF moved = mapToScene(pointer) - anchor;
    centerOn(mapToScene(viewport()->rect().center()) - moved);
    event->accept();
}

void SceneView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (following_size_) fit();
}

}  // namespace orvane

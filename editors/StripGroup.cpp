/*
 * Creates a titled group box that owns a grid layout, whose default positioning arranges later
 * widgets in the given number of strips.
 */
#include "StripGroup.h"

#include <QGridLayout>
#include <QGroupBox>

QGroupBox* make_strip_group(QWidget* parent, int strips, Qt::Orientation orientation, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    grid->setDefaultPositioning(strips, orientation);
    return box;
}

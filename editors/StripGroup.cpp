#include "StripGroup.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>

QGroupBox* make_strip_group(QWidget* parent, int strips, Qt::Orientation orientation, const QString& title)
{
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    grid->setDefaultPositioning(strips, orientation);
    return box;
}

QBoxLayout* lay_out_panel(QWidget* panel, QWidget* group, const QString& name, int border, int spacing, int stretch)
{
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, panel);
    layout->setObjectName(name);
    layout->setContentsMargins(border, border, border, border);
    layout->setSpacing(spacing);
    layout->addWidget(group, stretch);
    return layout;
}

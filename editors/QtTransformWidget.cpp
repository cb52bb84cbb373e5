/*
 * The constructor only names the object; the panel has no children and no layout.
 */
#include "QtTransformWidget.h"

QtTransformWidget::QtTransformWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

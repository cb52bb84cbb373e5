#pragma once

#include <QString>
#include <QWidget>

// An empty panel kept for the transform tab that the clipping editor does
// not have; nothing creates it.
class QtTransformWidget : public QWidget {
    Q_OBJECT
public:
    explicit QtTransformWidget(QWidget* parent = nullptr, const QString& name = QString());
};

#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QPushButton;
class QTabWidget;

// A non-modal dialog of tabbed pages over a row of up to four buttons:
// Apply, Default, Help and Cancel. A button exists while its text is not
// empty; each press emits the button's own signal. Cancel also hides the
// dialog, after its signal. There is no OK button: every editor removes it.
//
// The buttons are not auto-default, so Enter in a page fires none of them.
class TabDialog : public QDialog {
    Q_OBJECT
public:
    explicit TabDialog(QWidget* parent = nullptr, const QString& name = QString(), bool modal = false,
                       Qt::WindowFlags flags = Qt::WindowFlags());

    // Adds `page` (reparented to the dialog's tab widget) as the last tab.
    void addTab(QWidget* page, const QString& label);
    // The page of the current tab; null while there are no pages.
    QWidget* currentPage() const;
    void showPage(QWidget* page);
    QTabWidget* tabWidget() const { return tabs_; }

    // An empty text removes the button; any other text creates or renames it.
    void setApplyButton(const QString& text);
    void setDefaultButton(const QString& text);
    void setHelpButton(const QString& text);
    void setCancelButton(const QString& text);

    // Null while the button does not exist.
    QPushButton* applyButton() const { return apply_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* helpButton() const { return help_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void applyButtonPressed();
    void defaultButtonPressed();
    void helpButtonPressed();
    void cancelButtonPressed();

private:
    QTabWidget* tabs_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* default_ = nullptr;
    QPushButton* help_ = nullptr;
    QPushButton* cancel_ = nullptr;

    void set_button(QPushButton*& button, const QString& text, int slot_index, void (TabDialog::*pressed)());
};

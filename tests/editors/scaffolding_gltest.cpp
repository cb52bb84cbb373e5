// The pieces every editor is built from: the tab dialog, the captioned
// slider, strip groups and the replaceable modal choosers.

#include <vector>

#include <QAbstractButton>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <gtest/gtest.h>

#include "CaptionedSlider.h"
#include "EditorChoosers.h"
#include "StripGroup.h"
#include "TabDialog.h"

namespace {

// The dialog's buttons, left to right as laid out.
std::vector<QString> button_row(const TabDialog& d)
{
    // Pairs each button's x position with its text, so sorting by x gives the on-screen order;
    // equal x values would fall back to comparing text. Only direct children of the dialog are
    // counted, so buttons inside pages are left out.
    std::vector<std::pair<int, QString>> found;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->parentWidget() == &d)
            found.push_back({b->geometry().x(), b->text()});
    std::sort(found.begin(), found.end());
    std::vector<QString> texts;
    for (auto& f : found)
        texts.push_back(f.second);
    return texts;
}

} // namespace

// The dialog keeps its object name and is not modal. The row must read Apply, Default, Help,
// Cancel with the custom labels, whatever order the setters ran in.
TEST(TabDialog, ButtonsKeepTheirOrderAndEmitOnlyTheirOwnSignal)
{
    TabDialog d(nullptr, "dlg");
    EXPECT_EQ(d.objectName(), "dlg");
    EXPECT_FALSE(d.isModal());
    // Made out of order on purpose: the row still reads Apply, Default, Help, Cancel.
    d.setCancelButton("Close");
    d.setHelpButton("Reload");
    d.setApplyButton("Apply");
    d.setDefaultButton("Undo");
    // button_row sorts by geometry, which the layout settles only once the dialog is shown and
    // exposed, so the wait comes before the order check.
    d.resize(400, 400);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(button_row(d), (std::vector<QString>{"Apply", "Undo", "Reload", "Close"}));

    // The spies start after show, so they count only the clicks below.
    QSignalSpy apply(&d, &TabDialog::applyButtonPressed);
    QSignalSpy def(&d, &TabDialog::defaultButtonPressed);
    QSignalSpy help(&d, &TabDialog::helpButtonPressed);
    QSignalSpy cancel(&d, &TabDialog::cancelButtonPressed);
    // The spies are never cleared, so each case's counts are running totals: the second Undo click
    // moves the default count from 1 to 2. Cancel is last because it is the only button that hides
    // the dialog.
    struct Case {
        QPushButton* button;
        std::vector<int> counts;   // apply, default, help, cancel after the click
        bool visible_after;
    };
    const Case cases[] = {
        {d.applyButton(), {1, 0, 0, 0}, true},
        {d.defaultButton(), {1, 1, 0, 0}, true},
        {d.defaultButton(), {1, 2, 0, 0}, true},
        {d.helpButton(), {1, 2, 1, 0}, true},
        {d.cancelButton(), {1, 2, 1, 1}, false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.button, nullptr);
        // No button may be auto-default or default, so Return inside the dialog triggers none of
        // them; the next test relies on this.
        EXPECT_FALSE(c.button->autoDefault()) << c.button->text().toStdString();
        EXPECT_FALSE(c.button->isDefault()) << c.button->text().toStdString();
        c.button->click();
        EXPECT_EQ((std::vector<int>{int(apply.count()), int(def.count()), int(help.count()), int(cancel.count())}),
                  c.counts)
            << c.button->text().toStdString();
        EXPECT_EQ(d.isVisible(), c.visible_after) << c.button->text().toStdString();
    }
}

// Return on a focused button and Return or Enter in a page's line edit must emit no button signal
// and must leave the dialog open.
TEST(TabDialog, EnterInAPageFiresNoButton)
{
    TabDialog d;
    auto* page = new QWidget;
    auto* edit = new QLineEdit(page);
    (new QVBoxLayout(page))->addWidget(edit);
    d.addTab(page, "Page");
    d.setApplyButton("Apply");
    d.setDefaultButton("Undo");
    d.setCancelButton("Close");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QSignalSpy apply(&d, &TabDialog::applyButtonPressed);
    QSignalSpy def(&d, &TabDialog::defaultButtonPressed);
    QSignalSpy cancel(&d, &TabDialog::cancelButtonPressed);
    // Focus on a button first, as a user tabbing through the row would.
    d.applyButton()->setFocus();
    // A focused QPushButton reacts to Return only when it is default or auto-default, which the
    // previous test rules out for every button.
    QTest::keyClick(d.applyButton(), Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(apply.count(), 0);
    EXPECT_EQ(def.count(), 0);
    EXPECT_EQ(cancel.count(), 0);
    EXPECT_TRUE(d.isVisible());
}

// A fresh dialog has no current page and no buttons at all, not even hidden ones.
TEST(TabDialog, PagesAndRemovedButtons)
{
    TabDialog d;
    EXPECT_EQ(d.currentPage(), nullptr);
    for (QPushButton* b : {d.applyButton(), d.defaultButton(), d.helpButton(), d.cancelButton()})
        EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(d.findChildren<QPushButton*>().isEmpty());

    auto* first = new QWidget;
    auto* second = new QWidget;
    d.addTab(first, "First");
    d.addTab(second, "Second");
    // The first added tab becomes current without showPage being called.
    EXPECT_EQ(d.currentPage(), first);
    d.showPage(second);
    EXPECT_EQ(d.currentPage(), second);
    EXPECT_EQ(d.tabWidget()->tabText(1), "Second");
    // addTab places the page inside the tab widget's internal stack, so the tab widget is the
    // page's grandparent, not its parent.
    EXPECT_EQ(second->parentWidget()->parentWidget(), d.tabWidget());   // the stack inside the tab widget

    // Setting the cancel button a second time replaces the first one rather than adding another,
    // so only one push button remains.
    d.setCancelButton("Close");
    d.setCancelButton("Done");
    EXPECT_EQ(d.cancelButton()->text(), "Done");
    EXPECT_EQ(d.findChildren<QPushButton*>().size(), 1);
    // Empty text removes the button: the accessor returns null and no push button is left among
    // the dialog's children.
    d.setCancelButton(QString());
    EXPECT_EQ(d.cancelButton(), nullptr);
    EXPECT_TRUE(d.findChildren<QPushButton*>().isEmpty());
}

// Each call appends the label and then the slider to the layout, so each case takes two rows. The
// cases cover a value at the maximum, a negative minimum and a tick interval of zero, which means
// no tick marks.
TEST(CaptionedSlider, BuildsLabelAboveAQuietSlider)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    struct Case {
        int min, max, value, ticks;
    };
    const Case cases[] = {{0, 200, 100, 10}, {1, 100, 100, 5}, {0, 10, 0, 0}, {-100, 100, 0, 10}};
    int row = 0;
    for (const Case& c : cases) {
        CaptionedSlider s = add_captioned_slider(&panel, layout, "Caption:\t1", "name", c.min, c.max, c.value, c.ticks);
        EXPECT_EQ(s.label->text(), "Caption:\t1");
        EXPECT_EQ(s.label->parentWidget(), &panel);
        EXPECT_EQ(s.slider->parentWidget(), &panel);
        EXPECT_EQ(s.slider->objectName(), "name");
        EXPECT_EQ(s.slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(s.slider->minimum(), c.min);
        EXPECT_EQ(s.slider->maximum(), c.max);
        EXPECT_EQ(s.slider->value(), c.value);
        // Page step 1 and tracking on mean that every step of a drag or a page click moves the
        // value by one and reports it at once.
        EXPECT_EQ(s.slider->pageStep(), 1);
        EXPECT_TRUE(s.slider->hasTracking());
        EXPECT_EQ(s.slider->tickPosition(), c.ticks ? QSlider::TicksBelow : QSlider::NoTicks);
        // The tick interval is checked only when ticks were requested.
        if (c.ticks) {
            EXPECT_EQ(s.slider->tickInterval(), c.ticks);
        }
        EXPECT_EQ(layout->itemAt(row)->widget(), s.label);
        EXPECT_EQ(layout->itemAt(row + 1)->widget(), s.slider);
        row += 2;
    }
}

// caption_text joins the caption, a tab, the number and an optional suffix. Reals print with six
// significant digits and no trailing zeros: 3.0 gives "3", double(0.1f) still gives "0.1", and
// 1234567 switches to exponent form.
TEST(CaptionedSlider, CaptionTexts)
{
    EXPECT_EQ(caption_text("Brightness:", 100, "%"), "Brightness:\t100%");
    EXPECT_EQ(caption_text("Min. Threshold:", 0), "Min. Threshold:\t0");
    EXPECT_EQ(caption_text("Band Size:", -5), "Band Size:\t-5");
    const std::pair<double, const char*> reals[] = {
        {0.1, "0.1"}, {1.5, "1.5"}, {3.0, "3"}, {-1.0, "-1"}, {0.07, "0.07"}, {10.0, "10"}, {0.0, "0"},
        {double(0.1f), "0.1"}, {1234567.0, "1.23457e+06"}};
    for (auto& r : reals)
        EXPECT_EQ(caption_text("Sigma Size:", r.first), QString("Sigma Size:\t") + r.second) << r.second;
}

// In Horizontal mode the strip count is the number of columns in each row, and in Vertical mode it
// is the number of rows in each column. With 3 horizontal strips the fifth widget, index 4, lands
// at row 1, column 1; with 2 vertical strips the third widget lands at row 0, column 1.
TEST(StripGroup, PlacesWidgetsInStrips)
{
    QWidget parent;
    struct Case {
        int strips;
        Qt::Orientation o;
        std::vector<std::pair<int, int>> cells;   // row, column of the widgets in order
    };
    const Case cases[] = {
        {1, Qt::Horizontal, {{0, 0}, {1, 0}, {2, 0}}},
        {3, Qt::Horizontal, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}},
        {1, Qt::Vertical, {{0, 0}, {0, 1}, {0, 2}}},
        {2, Qt::Vertical, {{0, 0}, {1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        QGroupBox* box = make_strip_group(&parent, c.strips, c.o, "Title");
        EXPECT_EQ(box->title(), "Title");
        EXPECT_EQ(box->parentWidget(), &parent);
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        ASSERT_NE(grid, nullptr);
        std::vector<QWidget*> widgets;
        // Widgets go in through the plain QLayout::addWidget with no coordinates, so their
        // placement comes from the grid's own strip rule.
        for (size_t i = 0; i < c.cells.size(); ++i) {
            widgets.push_back(new QLabel(box));
            box->layout()->addWidget(widgets.back());
        }
        for (size_t i = 0; i < c.cells.size(); ++i) {
            int row, col, rs, cs;
            grid->getItemPosition(grid->indexOf(widgets[i]), &row, &col, &rs, &cs);
            EXPECT_EQ(std::make_pair(row, col), c.cells[i]) << "strips " << c.strips << " widget " << i;
        }
    }
}

// ScopedEditorChoosers installs only the members that are set and restores the earlier hooks when
// it goes out of scope. Each chooser passes its request to the hook and returns the hook's answer
// unchanged.
TEST(EditorChoosers, HooksAnswerAndAreRestored)
{
    QWidget parent;
    QString seen_name;
    FileRequest seen_file;
    MessageRequest seen_message;
    {
        EditorChoosers c;
        c.colour = [&](const QColor& initial, QWidget* p, const QString& name) {
            EXPECT_EQ(p, &parent);
            seen_name = name;
            return initial.lighter();
        };
        c.file = [&](const FileRequest& r) {
            seen_file = r;
            return QString("data/a.msr");
        };
        c.message = [&](const MessageRequest& r) {
            seen_message = r;
            return QMessageBox::Yes;
        };
        c.text = [](const TextRequest& r) { return std::optional<QString>(r.initial + "5"); };
        ScopedEditorChoosers scope(c);
        EXPECT_EQ(choose_colour(QColor(10, 20, 30), &parent), QColor(10, 20, 30).lighter());
        // choose_colour supplies this title itself when the caller gives none.
        EXPECT_EQ(seen_name, "Choose a colour");
        EXPECT_EQ(choose_file({FileMode::Save, &parent, "SAVE", "data", "*.msr"}), "data/a.msr");
        EXPECT_EQ(seen_file.mode, FileMode::Save);
        EXPECT_EQ(seen_file.filter, "*.msr");
        EXPECT_EQ(ask_user({&parent, QMessageBox::Warning, "Deleting...", "Sure?", QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No, QMessageBox::No}),
                  QMessageBox::Yes);
        EXPECT_EQ(seen_message.caption, "Deleting...");
        // The text hook appends "5" to the initial "7.", so "7.5" shows the request reached the
        // hook intact.
        EXPECT_EQ(ask_text({&parent, "Custom Objective: ", "7."}), std::optional<QString>("7.5"));
        // Members left unset keep the hook installed before.
        EXPECT_TRUE(bool(editor_choosers().run_modal));
    }
    // Restored: the defaults again go through run_modal, which we now answer.
    int runs = 0;
    // Once the scope has ended, colour, file and text fall back to defaults that build real
    // dialogs and pass them to run_modal. Rejecting each one gives an invalid colour, an empty
    // path and nullopt, and a count of 3 shows each default ran the modal step exactly once.
    EditorChoosers only_modal;
    only_modal.run_modal = [&](QDialog* d) {
        ++runs;
        // reject() sets the result to Rejected without an event loop, and the chooser reads that
        // result as a decline.
        d->reject();
        return d->result();
    };
    ScopedEditorChoosers scope(only_modal);
    EXPECT_FALSE(choose_colour(Qt::red, &parent).isValid());
    EXPECT_TRUE(choose_file({FileMode::Open, &parent, "LOAD", "data", "*.lgd"}).isEmpty());
    EXPECT_EQ(ask_text({&parent, "Custom Magnification: ", "Custom"}), std::nullopt);
    EXPECT_EQ(runs, 3);
}

// Here the default message box and text dialog are really built and then answered inside run_modal
// through their own widgets. The box's default button must be the requested No, and clicking Yes
// must make ask_user return Yes. The text dialog must hold a QLineEdit named "text" filled with
// the initial value, and its edited contents come back from ask_text.
TEST(EditorChoosers, DefaultBoxesReadTheirWidgets)
{
    QWidget parent;
    EditorChoosers c;
    QString shown_text;
    c.run_modal = [&](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            // Joining the title and the body shows that the caption went to the window title and
            // the question to the message text.
            shown_text = box->windowTitle() + "|" + box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(QMessageBox::Yes)->click();
        } else {
            auto* edit = d->findChild<QLineEdit*>("text");
            EXPECT_NE(edit, nullptr);
            if (edit) {
                EXPECT_EQ(edit->text(), "Custom");
                edit->setText("7.5");
            }
            d->accept();
        }
        return d->result();
    };
    ScopedEditorChoosers scope(c);
    EXPECT_EQ(ask_user({&parent, QMessageBox::Warning, "Saving Domains", "Replace?", QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::No, QMessageBox::NoButton}),
              QMessageBox::Yes);
    EXPECT_EQ(shown_text, "Saving Domains|Replace?");
    EXPECT_EQ(ask_text({&parent, "Custom Magnification: ", "Custom"}), std::optional<QString>("7.5"));
}

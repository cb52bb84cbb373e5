// The measure editor without the main window: the dialog's tabs, the
// measure panel against a stand-in for the view's line slots (recording,
// the properties box, delete, load, save) and the scale panel's choices.
#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "EditorChoosers.h"
#include "FileAnswer.h"
#include "QtMeasureEditorDialogue.h"
#include "QtMeasureWidget.h"
#include "QtScaleWidget.h"

namespace {

// The view's side of the exchange, as the view keeps it: lines by index,
// colours 0..1, a recording that becomes a line when it ends.
struct FakeView : QObject {
    // The panel whose slots this view calls back. The view does not own it; the fixture's dialog
    // does.
    QtMeasureWidget* panel;
    // This decides how a "Line" request is answered. True calls start_linesegment_slot; false
    // calls cancel_linesegment_slot, which leads to the no-volume warning.
    bool volume = true;
    std::vector<QString> names;
    std::vector<Vector> colours;
    // Name of the line being recorded, taken from start_linesegment_signal. end_line appends it to
    // names.
    QString recording;
    // Set by each start and cleared by end_line, so ending without a start adds nothing.
    bool recording_on = false;
    std::vector<std::pair<QString, Vector>> file;   // what a load appends
    // Counts every info request, including ones with an index out of range.
    int getinfo_calls = 0;

    explicit FakeView(QtMeasureWidget* p) : panel(p)
    {
        // The panel asks before it starts a line, and the view answers at once by calling back
        // into the panel. So right after a click, the button state already shows the view's
        // answer.
        connect(p, &QtMeasureWidget::linesegment_signal, this, [this] {
            if (volume)
                panel->start_linesegment_slot();
            else
                panel->cancel_linesegment_slot();
        });
        // The index argument is ignored. A second start while recording overwrites the name with
        // the same one, so no extra line appears.
        connect(p, &QtMeasureWidget::start_linesegment_signal, this, [this](int, QString name) {
            recording = name;
            recording_on = true;
        });
        // An index out of range gets no reply. The length is 12.5 × (i + 1), so index 0 gives
        // 12.5, which the box shows as "12.5 microns".
        connect(p, &QtMeasureWidget::linesegment_getinfo_signal, this, [this](int i) {
            ++getinfo_calls;
            if (i >= 0 && size_t(i) < names.size())
                panel->linesegment_sendinfo_slot(names[i], colours[i], 12.5f * float(i + 1));
        });
        // The panel sends colours in 0..255 and the view keeps them in 0..1, so (10, 200, 30) is
        // stored divided by 255. at() throws on an index the view does not have.
        connect(p, &QtMeasureWidget::linesegment_setinfo_signal, this, [this](int i, QString name, Vector c) {
            names.at(i) = name;
            colours.at(i) = Vector(c.x / 255, c.y / 255, c.z / 255);
        });
        // Erasing at the same index from both vectors keeps names and colours aligned with the
        // panel's rows.
        connect(p, &QtMeasureWidget::del_line_signal, this, [this](int i) {
            names.erase(names.begin() + i);
            colours.erase(colours.begin() + i);
        });
        // Only the newly loaded lines are announced.
        connect(p, &QtMeasureWidget::load_linesegments_signal, this, [this](QString) {
            // Each loaded line is appended to the view first and then announced with count 1.
            // Lines already present are not re-sent.
            for (const auto& [name, colour] : file) {
                names.push_back(name);
                colours.push_back(colour);
                panel->linesegment_add_slot(name, colour, 1);
            }
        });
    }

    // A right click in a slice view with points gathered.
    void end_line()
    {
        // A right click with no recording in progress does nothing.
        if (!recording_on)
            return;
        recording_on = false;
        names.push_back(recording);
        // A new line starts red, so the box later offers (255, 0, 0) as the colour's starting
        // value.
        colours.push_back(Vector(1, 0, 0));
        // The view appends before it tells the panel. When the panel opens the box and asks for
        // info on the new index, names already holds that entry.
        panel->end_linesegment_slot();
    }
};

// The list box texts in row order, for comparing against view.names.
std::vector<QString> entries(const QtMeasureWidget* p)
{
    std::vector<QString> v;
    for (int i = 0; i < p->listBox->count(); ++i)
        v.push_back(p->listBox->item(i)->text());
    return v;
}

// Reads the centre pixel of the row's 10×10 icon, which is the swatch colour drawn for that entry.
QColor swatch_of(const QtMeasureWidget* p, int i)
{
    return p->listBox->item(i)->icon().pixmap(10, 10).toImage().pixelColor(5, 5);
}

// Presses `button` of the properties box once it runs.
EditorChoosers press_in_box(const QString& button, const QString& new_name = QString(),
                            QDialog** seen = nullptr)
{
    // Only the modal hook is set. Any other chooser the box opens uses the defaults unless the
    // caller adds it.
    EditorChoosers c;
    // Captures by value, so the returned chooser still works after this function's arguments are
    // gone.
    c.run_modal = [=](QDialog* box) {
        if (seen)
            *seen = box;
        // A null name leaves the line edit as the box filled it. Only a given name replaces it.
        if (!new_name.isNull())
            box->findChild<QLineEdit*>()->setText(new_name);
        // Clicks every button whose text matches. A text that matches none leaves the box
        // unanswered.
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
        // Whatever result the clicked button left on the box is returned as the modal loop's
        // answer.
        return box->result();
    };
    return c;
}

class MeasurePanel : public ::testing::Test {
protected:
    QtMeasureEditorDialogue dialog{nullptr, "QtMeasureEditor"};
    // Members are initialised in declaration order. The dialog must exist before its measuretab is
    // read, and the panel before the view connects to it.
    QtMeasureWidget* panel = dialog.measuretab;
    FakeView view{panel};

    // "Line" clicked, then the line ended in the view; the box answered
    // with `button`.
    void record_line(const QString& button = "CANCEL")
    {
        // The hooks apply only inside this call. The box that end_line opens is answered with
        // `button`, and the default CANCEL keeps the name "line-segment N".
        ScopedEditorChoosers hooks(press_in_box(button));
        panel->lineButton->click();
        view.end_line();
    }
};

} // namespace

TEST_F(MeasurePanel, DialogTabsAndControls)
{
    EXPECT_EQ(dialog.objectName(), "QtMeasureEditor");
    EXPECT_FALSE(dialog.isModal());
    ASSERT_EQ(dialog.tabWidget()->count(), 2);
    EXPECT_EQ(dialog.tabWidget()->tabText(0), "Scale");
    EXPECT_EQ(dialog.tabWidget()->widget(0), dialog.scaletab);
    EXPECT_EQ(dialog.tabWidget()->tabText(1), "Measures");
    EXPECT_EQ(dialog.tabWidget()->widget(1), panel);
    EXPECT_EQ(panel->objectName(), "measuretab");
    EXPECT_EQ(dialog.scaletab->objectName(), "scaletab");
    EXPECT_EQ(dialog.cancelButton()->text(), "Close");
    // The dialog has a Close button but no apply button.
    EXPECT_EQ(dialog.applyButton(), nullptr);
    QSignalSpy reset(&dialog, &QtMeasureEditorDialogue::reset_signal);
    // reset_event emits reset_signal exactly once.
    dialog.reset_event();
    EXPECT_EQ(reset.size(), 1);

    EXPECT_EQ(panel->listBox->objectName(), "ListBox");
    EXPECT_EQ(panel->listBox->selectionMode(), QAbstractItemView::SingleSelection);
    for (QPushButton* b : {panel->lineButton, panel->lineLoopButton, panel->polygonButton}) {
        EXPECT_TRUE(b->isCheckable());
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(panel->lineButton->text(), "Line");
    // A new panel has no entries, no valid colour and an empty name.
    EXPECT_EQ(panel->itemCount, 0);
    EXPECT_FALSE(panel->colour.isValid());
    EXPECT_TRUE(panel->name.isEmpty());
}

TEST_F(MeasurePanel, RecordingALineAndItsPropertiesBox)
{
    QSignalSpy start(panel, &QtMeasureWidget::start_linesegment_signal);
    QSignalSpy setinfo(panel, &QtMeasureWidget::linesegment_setinfo_signal);

    // The click emits linesegment_signal. The view answers with start_linesegment_slot, and the
    // panel then emits start with index itemCount (0) and appends a red entry, which it selects.
    panel->lineButton->click();
    EXPECT_TRUE(panel->lineButton->isChecked());   // on through the view's answer
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0][0].toInt(), 0);
    EXPECT_EQ(start[0][1].toString(), "line-segment 0");
    EXPECT_EQ(entries(panel), std::vector<QString>{"line-segment 0"});
    EXPECT_EQ(swatch_of(panel, 0), QColor(Qt::red));
    EXPECT_EQ(panel->listBox->currentRow(), 0);

    // Pressing "Line" again while recording keeps the same entry.
    panel->lineButton->click();
    EXPECT_TRUE(panel->lineButton->isChecked());
    ASSERT_EQ(start.size(), 2);
    EXPECT_EQ(start[1][0].toInt(), 0);
    EXPECT_EQ(start[1][1].toString(), "line-segment 0");
    // The second start reuses row 0, so the count stays 1.
    EXPECT_EQ(panel->itemCount, 1);

    // The end opens the box on the new entry; OK with a new name and a
    // colour from the colour dialog.
    QDialog* box = nullptr;
    // OK is pressed with the name "femur", and the opened box is kept in `box` for the checks
    // below.
    EditorChoosers hooks = press_in_box("OK", "femur", &box);
    QColor asked;
    // The colour chooser receives the current colour, which the test expects to be the view's red
    // scaled to 0..255.
    hooks.colour = [&](const QColor& initial, QWidget*, const QString& name) {
        asked = initial;
        EXPECT_EQ(name, "Choose a colour");
        return QColor(10, 200, 30);
    };
    auto run = hooks.run_modal;
    // The wrapper checks the box, then clicks "change" before the wrapped hook sets the name and
    // clicks OK. Clicking OK first would close the box before the colour could change.
    hooks.run_modal = [&](QDialog* d) {
        // The length comes from the view's reply for index 0: 12.5 × 1.
        EXPECT_EQ(d->findChild<QLabel*>("length")->text(), "12.5 microns");
        EXPECT_EQ(d->findChild<QLineEdit*>()->text(), "line-segment 0");
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "change")
                b->click();
        return run(d);
    };
    {
        // The hooks are removed at the end of this block, before any assertion runs.
        ScopedEditorChoosers scoped(hooks);
        view.end_line();
    }
    // Ending the line unchecks "Line".
    EXPECT_FALSE(panel->lineButton->isChecked());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "line-segment-properties");
    EXPECT_EQ(box->windowTitle(), "Line-Segment Properties");
    EXPECT_EQ(asked, QColor(255, 0, 0));
    ASSERT_EQ(setinfo.size(), 1);
    EXPECT_EQ(setinfo[0][0].toInt(), 0);
    EXPECT_EQ(setinfo[0][1].toString(), "femur");
    // setinfo carries the colour in 0..255. The view's handler divides it back to 0..1.
    EXPECT_EQ(setinfo[0][2].value<Vector>(), Vector(10, 200, 30));
    EXPECT_EQ(entries(panel), std::vector<QString>{"femur"});
    EXPECT_EQ(swatch_of(panel, 0), QColor(10, 200, 30));
    EXPECT_EQ(view.names, std::vector<QString>{"femur"});
}

// The box's answers: OK unchanged sends the same name and colour back in
// 0..255 (a colour outside 0..1 clamped, not lost); CANCEL, a box closed
// otherwise and a cancelled colour dialog.
TEST_F(MeasurePanel, PropertiesBoxAnswers)
{
    // Three lines are added straight through the add slot, with no recording. The third colour
    // lies outside 0..1.
    view.names = {"a", "b", "c"};
    view.colours = {Vector(0.2f, 1, 0), Vector(0, 0.4f, 1), Vector(1.5f, 0.5f, -0.2f)};
    for (int i = 0; i < 3; ++i)
        panel->linesegment_add_slot(view.names[i], view.colours[i], 1);
    // (1.5, 0.5, −0.2) is clamped per channel to 255, 127 and 0 in the swatch shown on add.
    EXPECT_EQ(swatch_of(panel, 2), QColor(255, 127, 0));
    QSignalSpy setinfo(panel, &QtMeasureWidget::linesegment_setinfo_signal);

    {
        ScopedEditorChoosers hooks(press_in_box("OK"));
        // Each double click opens the box for that row. OK with no edits sends the entry's name
        // and colour back.
        panel->listBox->setCurrentRow(2);
        panel->doubleclicked_event(panel->listBox->item(2));
        panel->listBox->setCurrentRow(1);
        panel->doubleclicked_event(panel->listBox->item(1));
    }
    ASSERT_EQ(setinfo.size(), 2);
    EXPECT_EQ(setinfo[0][0].toInt(), 2);
    // The same 0.5 channel arrives as 128 in the sent colour, and the swatch then shows 128 too.
    EXPECT_EQ(setinfo[0][2].value<Vector>(), Vector(255, 128, 0));
    EXPECT_EQ(swatch_of(panel, 2), QColor(255, 128, 0));
    setinfo.removeFirst();
    EXPECT_EQ(setinfo[0][0].toInt(), 1);
    EXPECT_EQ(setinfo[0][1].toString(), "b");
    // 0.4 × 255 = 102, so (0, 0.4, 1) is sent as (0, 102, 255).
    EXPECT_EQ(setinfo[0][2].value<Vector>(), Vector(0, 102, 255));

    // Even with a new name typed, CANCEL and an unanswered box send nothing, and the list keeps
    // its names.
    for (const char* button : {"CANCEL", "none"}) {
        ScopedEditorChoosers hooks(press_in_box(button, "renamed"));
        panel->doubleclicked_event(panel->listBox->item(1));
        // Only the one entry left after removeFirst remains.
        EXPECT_EQ(setinfo.size(), 1) << button;
    }
    EXPECT_EQ(entries(panel), (std::vector<QString>{"a", "b", "c"}));

    EditorChoosers hooks = press_in_box("OK");
    // An invalid QColor from the colour hook means the colour dialog was cancelled.
    hooks.colour = [](const QColor&, QWidget*, const QString&) { return QColor(); };
    auto run = hooks.run_modal;
    hooks.run_modal = [&](QDialog* d) {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == "change")
                b->click();
        return run(d);
    };
    ScopedEditorChoosers scoped(hooks);
    panel->listBox->setCurrentRow(0);
    panel->doubleclicked_event(panel->listBox->item(0));
    ASSERT_EQ(setinfo.size(), 2);
    EXPECT_EQ(setinfo[1][0].toInt(), 0);
    // With the colour dialog cancelled and OK pressed, the test expects (0, 0, 0) as the sent
    // colour.
    EXPECT_EQ(setinfo[1][2].value<Vector>(), Vector(0, 0, 0));
}

TEST_F(MeasurePanel, NoVolumeWarnsAndAddsNothing)
{
    // The view now answers with cancel_linesegment_slot.
    view.volume = false;
    std::vector<MessageRequest> boxes;
    EditorChoosers hooks;
    // Records each message request and answers Ok.
    hooks.message = [&](const MessageRequest& r) {
        boxes.push_back(r);
        return QMessageBox::Ok;
    };
    ScopedEditorChoosers scoped(hooks);
    panel->lineButton->click();
    // Refused recordings leave the button unchecked and add no entry.
    EXPECT_FALSE(panel->lineButton->isChecked());
    EXPECT_EQ(panel->itemCount, 0);
    EXPECT_EQ(panel->listBox->count(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "WARNING");
    EXPECT_EQ(boxes[0].text, "No volume loaded. \n");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
}

TEST_F(MeasurePanel, DeleteKeepsTheListMatchingTheView)
{
    // Each recording is answered with CANCEL, so the default names are kept.
    record_line();
    record_line();
    record_line();
    ASSERT_EQ(view.names, (std::vector<QString>{"line-segment 0", "line-segment 1", "line-segment 2"}));
    QSignalSpy del(panel, &QtMeasureWidget::del_line_signal);
    // The hook reads `answer` by reference, so changing it changes the next reply.
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::vector<MessageRequest> boxes;
    EditorChoosers hooks;
    hooks.message = [&](const MessageRequest& r) {
        boxes.push_back(r);
        return answer;
    };
    ScopedEditorChoosers scoped(hooks);

    panel->listBox->setCurrentRow(1);
    panel->deleteButton->click();   // No
    EXPECT_EQ(del.size(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Deleting...");
    EXPECT_EQ(boxes[0].text, "Are you sure you want to delete the selected item? \n");
    // Escape maps to No, so a box closed without a choice deletes nothing.
    EXPECT_EQ(boxes[0].escape_button, QMessageBox::No);

    answer = QMessageBox::Yes;
    // Yes deletes row 1: the view erases index 1 and the panel drops the same row.
    panel->deleteButton->click();
    ASSERT_EQ(del.size(), 1);
    EXPECT_EQ(del[0][0].toInt(), 1);
    EXPECT_EQ(entries(panel), view.names);
    EXPECT_EQ(view.names, (std::vector<QString>{"line-segment 0", "line-segment 2"}));
    // itemCount goes down with each delete.
    EXPECT_EQ(panel->itemCount, 2);

    // Nothing while "Line" is on.
    ScopedEditorChoosers box_cancel(press_in_box("CANCEL"));
    // Starting a recording appends its entry and keeps "Line" checked.
    panel->lineButton->click();
    panel->listBox->setCurrentRow(0);
    panel->deleteButton->click();
    EXPECT_EQ(del.size(), 1);
    // A delete while recording opens no confirmation box either.
    EXPECT_EQ(boxes.size(), 2u);
    // The name count follows itemCount, so names may repeat after deletes.
    EXPECT_EQ(entries(panel).back(), "line-segment 2");
    // The recorded line joins the view at the end, matching the panel's last row.
    view.end_line();
    EXPECT_EQ(entries(panel), view.names);
}

TEST_F(MeasurePanel, LoadRebuildsTheListAndSaveNamesTheFile)
{
    // The file chooser returns `answer`, and `asked` records the last request.
    FileAnswer files;
    QString& answer = files.answer;
    const FileRequest& asked = files.asked;
    QSignalSpy load(panel, &QtMeasureWidget::load_linesegments_signal);
    QSignalSpy save(panel, &QtMeasureWidget::save_linesegments_signal);

    // With no answer set, no load is signalled.
    panel->loadButton->click();   // cancelled
    EXPECT_EQ(load.size(), 0);

    view.file = {{"first", Vector(0, 1, 0)}, {"second", Vector(0.2f, 0, 1)}};
    answer = "data/two.msr";
    panel->loadButton->click();
    EXPECT_EQ(asked.mode, FileMode::Open);
    EXPECT_EQ(asked.start, "data");
    // Loads use an Open request filtered to *.msr.
    EXPECT_EQ(asked.filter, "*.msr");
    ASSERT_EQ(load.size(), 1);
    EXPECT_EQ(load[0][0].toString(), "data/two.msr");
    // Only the lines from the file appear, in file order.
    EXPECT_EQ(entries(panel), (std::vector<QString>{"first", "second"}));
    EXPECT_EQ(swatch_of(panel, 0), QColor(0, 255, 0));
    // 0.2 × 255 = 51, so (0.2, 0, 1) shows as (51, 0, 255).
    EXPECT_EQ(swatch_of(panel, 1), QColor(51, 0, 255));
    EXPECT_EQ(panel->itemCount, 2);

    // A load during a recording: the recorded line still matches its entry.
    {
        ScopedEditorChoosers box(press_in_box("CANCEL"));
        // The recording's entry "line-segment 2" is appended while "Line" is on.
        panel->lineButton->click();
        panel->loadButton->click();
        // The loaded lines come before the recording's entry, which moves to the end. This matches
        // the view, which appends the recording only when it ends.
        EXPECT_EQ(entries(panel),
                  (std::vector<QString>{"first", "second", "first", "second", "line-segment 2"}));
        view.end_line();
    }
    EXPECT_EQ(entries(panel), view.names);
    // Five rows: two loaded twice plus the recorded line.
    EXPECT_EQ(panel->itemCount, 5);

    // A name with no suffix gets ".msr" added. A name with any suffix is sent as typed.
    const std::pair<const char*, const char*> names[] = {
        {"lines", "lines.msr"}, {"lines.msr", "lines.msr"}, {"a.txt", "a.txt"}, {"ab", "ab.msr"},
    };
    for (const auto& [typed, sent] : names) {
        answer = typed;
        panel->saveButton->click();
        EXPECT_EQ(asked.mode, FileMode::Save);
        // Each Save click emits one signal, and takeLast leaves the spy empty again.
        ASSERT_FALSE(save.isEmpty());
        EXPECT_EQ(save.takeLast()[0].toString(), sent) << typed;
    }
}

// Scale panel ------------------------------------------------------------

class ScalePanel : public ::testing::Test {
protected:
    QtScaleWidget panel{nullptr, "scaletab"};
    // The spies exist before SetUp runs, so they see every emission from the tests.
    QSignalSpy objectives{&panel, &QtScaleWidget::objectives_signal};
    QSignalSpy magnifications{&panel, &QtScaleWidget::magnifications_signal};
    // build() creates the button groups. Nothing in the panel is usable before it runs.
    void SetUp() override { panel.build(); }

    // checkedId is −1 while no button in the group is checked.
    int checked(QButtonGroup* g) const { return g->checkedId(); }
};

TEST_F(ScalePanel, ButtonsSendTheirValues)
{
    EXPECT_EQ(panel.infoLabel->text(), "Objective: 0, Magnification: 0, Micron/Voxels: 0");
    const char* objective_texts[] = {"0.5x", "0.63x", "Custom"};
    ASSERT_EQ(panel.objectivesGroup->buttons().size(), 3);
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(panel.objectivesGroup->button(id)->text(), objective_texts[id]);
    const char* magnification_texts[] = {"0.8x", "1.0x", "1.25x", "1.6x", "2.0x", "2.5x", "3.2x",
                                         "4.0x", "5.0x", "6.3x", "8.0x", "10.0x", "Custom"};
    ASSERT_EQ(panel.magnificationsGroup->buttons().size(), 13);
    for (int id = 0; id < 13; ++id)
        EXPECT_EQ(panel.magnificationsGroup->button(id)->text(), magnification_texts[id]);
    // No button in either group starts out checked.
    EXPECT_EQ(checked(panel.objectivesGroup), -1);
    EXPECT_EQ(checked(panel.magnificationsGroup), -1);

    const float objective_values[] = {0.5f, 0.63f};
    // Each fixed objective sends its value once and stays checked.
    for (int id = 0; id < 2; ++id) {
        panel.objectivesGroup->button(id)->click();
        ASSERT_EQ(objectives.size(), 1);
        EXPECT_EQ(objectives.takeFirst()[0].toFloat(), objective_values[id]);
        EXPECT_EQ(checked(panel.objectivesGroup), id);
    }
    const float magnification_values[] = {0.8f, 1.0f, 1.25f, 1.6f, 2.0f, 2.5f, 3.2f, 4.0f, 5.0f, 6.3f, 8.0f, 10.0f};
    // Ids 0..11 are the fixed magnifications. Id 12 is Custom, which opens a text box instead.
    for (int id = 0; id < 12; ++id) {
        panel.magnificationsGroup->button(id)->click();
        ASSERT_EQ(magnifications.size(), 1);
        EXPECT_EQ(magnifications.takeFirst()[0].toFloat(), magnification_values[id]);
    }
    // Ids outside the fixed buttons send nothing.
    panel.objectives_event(7);
    panel.magnifications_event(-1);
    EXPECT_EQ(objectives.size(), 0);
    EXPECT_EQ(magnifications.size(), 0);

    panel.scale_slot(0.63f, 1.0f, 10.52278f);
    // The label shows 10.52278 as 10.5228, six significant digits.
    EXPECT_EQ(panel.infoLabel->text(), "Objective: 0.63 Magnification: 1 Micron/Voxels: 10.5228");
    EXPECT_EQ(panel.micronsPerVoxel, 10.52278f);
}

// Custom values: accepted ones relabel the button and are sent; text that
// is not a finite number above 0 is refused with a message and changes
// nothing; a cancelled box changes nothing silently.
TEST_F(ScalePanel, CustomValues)
{
    struct Case {
        const char* name;
        // nullopt means the text box was cancelled.
        std::optional<QString> typed;
        bool sent;
        bool message;
    };
    const Case cases[] = {
        {"a number", QString("7.5"), true, false},
        {"cancelled", std::nullopt, false, false},
        {"not a number", QString("seven"), false, true},
        {"zero", QString("0"), false, true},
        {"negative", QString("-2"), false, true},
        {"infinite", QString("inf"), false, true},
        {"not a number value", QString("nan"), false, true},
        {"too large for a float", QString("1e40"), false, true},
        {"another number", QString("2.25"), true, false},
    };
    struct Group {
        QButtonGroup* group;
        QSignalSpy* spy;
        const char* caption;
        int fixed_id;
    };
    // A fixed button is clicked first, so the tests can see that a refused custom value leaves it
    // checked.
    const Group groups[] = {{panel.objectivesGroup, &objectives, "Custom Objective: ", 1},
                            {panel.magnificationsGroup, &magnifications, "Custom Magnification: ", 4}};
    for (const Group& g : groups) {
        SCOPED_TRACE(g.caption);
        // Custom is the last button in each group.
        QAbstractButton* custom = g.group->buttons().back();
        const int custom_id = g.group->id(custom);
        g.group->button(g.fixed_id)->click();
        g.spy->clear();
        // The text box starts from "Custom" and then from the last accepted value.
        QString label = "Custom";
        int checked_id = g.fixed_id;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<TextRequest> asked;
            std::vector<MessageRequest> boxes;
            EditorChoosers hooks;
            // The text hook returns this case's typed answer for the one request that the click
            // makes.
            hooks.text = [&](const TextRequest& r) {
                asked.push_back(r);
                return c.typed;
            };
            hooks.message = [&](const MessageRequest& r) {
                boxes.push_back(r);
                return QMessageBox::Ok;
            };
            ScopedEditorChoosers scoped(hooks);
            custom->click();
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].caption, g.caption);
            EXPECT_EQ(asked[0].initial, label);   // the last accepted value
            EXPECT_EQ(boxes.size(), c.message ? 1u : 0u);
            if (c.sent) {
                label = *c.typed;
                checked_id = custom_id;
                ASSERT_EQ(g.spy->size(), 1);
                // The sent value is the typed text parsed as a float.
                EXPECT_EQ(g.spy->takeFirst()[0].toFloat(), c.typed->toFloat());
            } else {
                EXPECT_EQ(g.spy->size(), 0);
            }
            // A refused or cancelled value leaves the button text and the checked button
            // unchanged.
            EXPECT_EQ(custom->text(), label);
            EXPECT_EQ(g.group->checkedId(), checked_id);
        }
    }
}

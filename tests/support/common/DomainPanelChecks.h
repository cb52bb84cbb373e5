#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "EditorChoosers.h"
#include "ListDomain.h"
#include "QtDomainWidget.h"

// The domain list's invariant: the list items, the keys of the name map
// and the names of the domains are one set of names with no repeat, and
// each name maps to the position of its domain.
inline ::testing::AssertionResult domain_list_consistent(const QtDomainWidget& panel)
{
    const ListDomain& list = *panel.domains;
    const int items = panel.listView->topLevelItemCount();
    if (items != int(list.size()) || panel.name_map.size() != qsizetype(list.size()))
        return ::testing::AssertionFailure() << items << " items, " << panel.name_map.size() << " names, "
                                             << list.size() << " domains";
    std::set<std::string> seen;
    for (int i = 0; i < items; ++i) {
        const QString text = panel.listView->topLevelItem(i)->text(0);
        const auto at = panel.name_map.constFind(text);
        if (at == panel.name_map.constEnd())
            return ::testing::AssertionFailure() << "item " << text.toStdString() << " is not in the name map";
        const int position = at.value();
        if (position < 0 || position >= int(list.size()))
            return ::testing::AssertionFailure() << text.toStdString() << " maps outside the list";
        if (list.domains[position]->name != text.toStdString())
            return ::testing::AssertionFailure() << text.toStdString() << " maps to domain "
                                                 << list.domains[position]->name;
        if (!seen.insert(text.toStdString()).second)
            return ::testing::AssertionFailure() << "repeated item " << text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<QString> item_texts(const QtDomainWidget& panel)
{
    std::vector<QString> v;
    for (int i = 0; i < panel.listView->topLevelItemCount(); ++i)
        v.push_back(panel.listView->topLevelItem(i)->text(0));
    return v;
}

inline void tick(QtDomainWidget& panel, const QString& name, bool on = true)
{
    const auto found = panel.listView->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    found[0]->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// How one box of the domain list is answered.
struct BoxAnswer {
    QString button = "OK";      // pressed to close it
    QString name;               // typed into the name field first, unless null
    int alpha = -1;             // the transparency slider moved there first, when >= 0
    bool change_colour = false; // "change" pressed first (the colour hook answers)
};

// Answers the boxes, colour dialogs, file dialogs and message boxes of the
// domain editor in order, and records what was asked, for its lifetime.
class DomainScript {
public:
    std::deque<BoxAnswer> boxes;          // the next box's answer first; none left: CANCEL
    std::vector<QString> boxes_seen;      // object name of every box run
    std::vector<QString> box_texts;       // the name field as each box opened
    std::vector<QString> alpha_labels;    // the transparency label as each box opened
    QColor colour_answer;                 // invalid: the colour dialog is cancelled
    QColor colour_asked;
    QString file_answer;                  // empty: the file dialog is cancelled
    std::vector<FileRequest> files_asked;
    QMessageBox::StandardButton message_answer = QMessageBox::Ok;
    std::vector<MessageRequest> messages;

    DomainScript() : scoped_(hooks()) {}

private:
    EditorChoosers hooks()
    {
        EditorChoosers c;
        c.run_modal = [this](QDialog* box) {
            boxes_seen.push_back(box->objectName());
            box_texts.push_back(box->findChild<QLineEdit*>()->text());
            alpha_labels.push_back(box->findChild<QLabel*>("transparancy_lb")->text());
            BoxAnswer a;
            if (boxes.empty())
                a.button = "CANCEL";
            else {
                a = boxes.front();
                boxes.pop_front();
            }
            if (!a.name.isNull())
                box->findChild<QLineEdit*>()->setText(a.name);
            if (a.alpha >= 0)
                box->findChild<QSlider*>("transparancy_slider")->setValue(a.alpha);
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == "change" && a.change_colour)
                    b->pressed();
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == a.button) {
                    b->pressed();
                    break;
                }
            return box->result();
        };
        c.colour = [this](const QColor& initial, QWidget*, const QString& name) {
            EXPECT_EQ(name, "Choose a colour");
            colour_asked = initial;
            return colour_answer;
        };
        c.file = [this](const FileRequest& r) {
            files_asked.push_back(r);
            return file_answer;
        };
        c.message = [this](const MessageRequest& r) {
            messages.push_back(r);
            return message_answer;
        };
        return c;
    }
    ScopedEditorChoosers scoped_;
};

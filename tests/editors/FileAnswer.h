#pragma once

#include "EditorChoosers.h"

// Answers the panels' file dialogs with `answer` (empty: cancelled) and
// keeps the last request, for as long as it lives.
class FileAnswer {
public:
    QString answer;
    FileRequest asked;

    FileAnswer() : scoped_(hooks()) {}

private:
    EditorChoosers hooks()
    {
        EditorChoosers c;
        c.file = [this](const FileRequest& r) {
            asked = r;
            return answer;
        };
        return c;
    }
    ScopedEditorChoosers scoped_;
};

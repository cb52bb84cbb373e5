#pragma once

class QWidget;

// Points the core's warning-box and progress hooks at modal dialogs over
// the window of `owner` (no parent once it is gone): a "WARNING"-style
// message box with an Ok button, and a progress dialog captioned
// "Please Wait" with a "Cancel" button that holds the program while it
// lives (WorkProgress).
void install_dialog_hooks(QWidget* owner);

#pragma once

#include <QDialog>

namespace lumograph::ui {

// The About box: the application's icon, name and version, and the credits in two
// paragraphs in the small font. One box per application, shown and brought forward by
// show().
//
// Threads: main thread only.
class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    // The credits: what the application does, and when it goes online.
    static QString credits();

    // Makes the process's box on first use and brings it forward.
    static AboutBox* show(QWidget* parent);
};

}  // namespace lumograph::ui

#pragma once

#include <QStringList>
#include <QWidget>

namespace lumograph::ui {

// The Settings window's Privacy tab: four short texts on what Lumograph keeps and what it
// sends, the first in the primary style and the others in the secondary one.
//
// Threads: main thread only.
class PrivacyTab : public QWidget {
    Q_OBJECT

public:
    explicit PrivacyTab(QWidget* parent = nullptr);

    // The four texts, in order.
    static QStringList texts();
};

}  // namespace lumograph::ui

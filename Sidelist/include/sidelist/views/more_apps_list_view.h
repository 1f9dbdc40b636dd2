#pragma once

#include "sidelist/list/more_apps_config.h"
#include "sidelist/list/more_apps_list.h"

#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace sidelist {

class MoreAppsRow;

// The other-apps list: one group of link rows, the See-all row in a direct build, and a
// footer sentence. Each time the view is shown it asks its model for a refresh.
//
// Threads: main thread only.
class MoreAppsListView : public QScrollArea {
    Q_OBJECT

public:
    using OpenURL = std::function<void(const QUrl&)>;

    // A model with the default loader, sharing the process-wide last feed.
    explicit MoreAppsListView(const MoreAppsConfig& config, QWidget* parent = nullptr);
    // An existing model; the view takes it over when it has no parent. `openURL` opens a
    // row's address (by default the desktop's browser, https only).
    MoreAppsListView(MoreAppsList* list, const QString& language, OpenURL openURL = {},
                     QWidget* parent = nullptr);

    MoreAppsList* list() const { return list_; }

    // The address of the See-all row: the maker's "/mac" page with the tracking query.
    static QUrl seeAllURL(const QString& utmSource);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void open(const QUrl& url);

    MoreAppsList* list_;
    QString language_;
    OpenURL openURL_;
    QWidget* group_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* footer_ = nullptr;
};

}  // namespace sidelist

#pragma once

#include "sidelist/feed/more_apps_entry.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace sidelist {

// One clickable row of the other-apps list: the icon tile on its tint, the name over the
// detail, and the "opens elsewhere" arrow. The name and the detail wrap, inside a word
// where the word is wider than a line. The whole rectangle, gaps included, takes the
// click, and the row is one accessible element. Main thread.
class MoreAppsRow : public QAbstractButton {
    Q_OBJECT

public:
    // The row of a feed entry, its texts in `language`.
    MoreAppsRow(const MoreAppsEntry& app, const QString& language, QWidget* parent = nullptr);
    // A row with the given tile and a title alone (the See-all row).
    MoreAppsRow(const QString& symbol, const QColor& tint, const QString& title, QWidget* parent = nullptr);

    // The tile colour of a tint name; blue for names the table does not list.
    static QColor tintColor(const QString& tint);

    QString title() const { return title_; }
    QString detail() const { return detail_; }
    // The symbol the tile shows: the entry's when bundled, else "app.fill".
    QString tileSymbol() const { return symbol_; }
    QColor tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont titleFont() const;
    QFont detailFont() const;
    int textWidth(int width) const;

    QString symbol_;
    QColor tint_;
    QString title_;
    QString detail_;
    bool hovered_ = false;
};

}  // namespace sidelist

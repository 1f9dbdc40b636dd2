#pragma once

#include <QAbstractButton>

namespace lumograph::app {

class AppModel;

// The sidebar's report card (objectName "reportCard"): the report's symbol, its title and
// a line with its page count and photos per page. Clicking it shows the page preview; its
// background is tinted while the page preview is shown.
//
// Threads: main thread only.
class ReportCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit ReportCard(AppModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString titleText() const { return title_; }
    QString detailText() const { return detail_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QString title_;
    QString detail_;
    bool pagesShown_ = false;
    // The focus ring shows only when the keyboard brought the focus here.
    bool keyboardFocus_ = false;
};

}  // namespace lumograph::app

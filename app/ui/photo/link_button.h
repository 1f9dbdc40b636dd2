#pragma once

#include <QPushButton>

namespace lumograph::app {

// A flat button drawn as a link, with a one-line title that ends in "…" when it is wider
// than the button. The whole title is its tooltip and its accessible name. The title is
// plain text: an "&" shows as itself.
//
// Threads: main thread only.
class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace lumograph::app

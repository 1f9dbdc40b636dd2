#pragma once

#include <QWidget>

#include <vector>

namespace lumograph {

// Shows the first of its variants whose preferred width fits, or the last one, clipped,
// when none does. It asks for the first variant's width and never for more than nothing,
// so the row around it decides how much room it gets. Its accessible name is the text of
// the variant shown.
//
// Threading: main thread only.
class FirstFitStack final : public QWidget {
    Q_OBJECT

public:
    explicit FirstFitStack(QWidget* parent = nullptr);

    // Variants in order of preference; the stack takes ownership. `text` is what assistive
    // technology reads for the variant.
    void addVariant(QWidget* variant, const QString& text);
    // The index of the variant shown.
    int current() const { return current_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();

    std::vector<QWidget*> variants_;
    std::vector<QString> texts_;
    int current_ = -1;
};

}  // namespace lumograph

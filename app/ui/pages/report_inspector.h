#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

#include "app_model.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QButtonGroup;

namespace lumograph::app {

// The inspector beside the page preview: every setting of the report and the company
// profile with its logo. It keeps nothing of its own: each control writes one model field
// on every change (text fields on every keystroke) and follows the model back on every
// change made elsewhere, without moving the cursor of the field being typed in.
//
// Threads: main thread only.
class ReportInspector : public QScrollArea {
    Q_OBJECT

public:
    explicit ReportInspector(AppModel& model, QWidget* parent = nullptr);

    // The texts under "Look up street addresses".
    static QString lookupExplanation(bool on);

    // Appends " " and the token to the caption template; replaces it with a preset.
    void insertToken(const std::string& token);
    void applyPreset(const std::string& templateText);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    // The logo's picture, at the pixels of the screen the inspector is on.
    void drawLogo();
    QLineEdit* textField(QFormLayout* form, const QString& label, const QString& prompt, const char* name,
                         std::function<std::string(const AppModel&)> read,
                         std::function<void(AppModel&, const std::string&)> write);
    QCheckBox* toggle(QFormLayout* form, const QString& label, const char* name, bool ReportSettings::* field);

    AppModel& model_;
    std::vector<std::function<void()>> followers_;
    QFormLayout* layoutForm_ = nullptr;
    QFormLayout* footerForm_ = nullptr;
    QCheckBox* coverPhotoToggle_ = nullptr;
    QLineEdit* footerText_ = nullptr;
    QLabel* logoImage_ = nullptr;
    QPushButton* removeLogo_ = nullptr;
    QPushButton* chooseLogo_ = nullptr;
    QLabel* lookupText_ = nullptr;
};

}  // namespace lumograph::app

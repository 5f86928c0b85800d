// The three windows as their templates describe them: every control findable by its number,
// with its text, in tab order, at its place in dialog units of the font actually used.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"

namespace {

bool IsKind(QWidget* widget, EControlKind kind)
{
    switch (kind) {
    case EControlKind::kPushButton:
        return qobject_cast<QPushButton*>(widget) != nullptr;
    case EControlKind::kGroupBox:
        return qobject_cast<QGroupBox*>(widget) != nullptr;
    case EControlKind::kDropDownList:
        return qobject_cast<QComboBox*>(widget) != nullptr;
    case EControlKind::kStaticText:
    case EControlKind::kIcon: {
        const auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && label->pixmap().isNull() == (kind == EControlKind::kStaticText);
    }
    }
    return false;
}

QString TextOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return {};
}

// The tab-stop controls, in the order Tab visits them, starting from `first`.
std::vector<QWidget*> TabChain(QWidget* first)
{
    std::vector<QWidget*> chain{first};
    for (QWidget* next = first->nextInFocusChain(); next != first;
         next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus) {
            chain.push_back(next);
        }
    }
    return chain;
}

// The window renders its template: its size in dialog units of the font in use, its title,
// and every control in template order, findable by its number, of its kind, with its text and
// at its place; the tab stops in that order, and the default button the one marked so.
void ExpectRendersItsTemplate(const CTemplateDialog& dialog, int templateId)
{
    const SDialogTemplate& form = *FindDialogTemplate(templateId);
    const CDialogUnits& units = dialog.Units();
    const QSize size = units.Size(form.width, form.height);
    if (templateId == kDialogAbout && FirmwareBuildInfo().isDemonstration) {
        // The demonstration image's warning goes below the box's own lines.
        EXPECT_EQ(dialog.minimumWidth(), size.width());
        EXPECT_GT(dialog.minimumHeight(), size.height());
    } else {
        EXPECT_EQ(dialog.minimumSize(), size);
    }
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    if (form.title[0] != '\0') {   // else the window names itself at run time
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(form.title));
    }

    ASSERT_EQ(dialog.Controls().size(), form.controls.size());
    std::vector<QWidget*> tabStops;
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        const SControlTemplate& control = form.controls[i];
        QWidget* widget = dialog.Controls()[i].widget;
        SCOPED_TRACE("control " + std::to_string(i) + " \"" + control.text + "\"");
        EXPECT_EQ(dialog.Controls()[i].id, control.id);
        if (control.id != kControlNone) {
            EXPECT_EQ(dialog.GetDlgItem(control.id), widget);
        }
        EXPECT_TRUE(IsKind(widget, control.kind));
        EXPECT_EQ(TextOf(widget), QString::fromLatin1(control.text));

        const QRect place = units.Rect(control.x, control.y, control.width, control.height);
        if (control.kind == EControlKind::kIcon) {
            EXPECT_EQ(widget->geometry(), QRect(place.topLeft(), QSize(32, 32)));
        } else if (control.kind == EControlKind::kDropDownList) {
            EXPECT_EQ(widget->geometry().topLeft(), place.topLeft());
            EXPECT_EQ(widget->width(), place.width());
        } else {
            EXPECT_EQ(widget->geometry(), place);
        }
        EXPECT_TRUE(dialog.rect().contains(widget->geometry())) << "outside the window";

        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->isDefault(), (control.style & kStyleDefaultButton) != 0);
        }
        if (control.kind == EControlKind::kStaticText) {
            const auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ((label->alignment() & Qt::AlignHCenter) != 0,
                      (control.style & kStyleCentred) != 0);
        }
        if ((control.style & kStyleTabStop) != 0) {
            tabStops.push_back(widget);
        }
    }
    ASSERT_FALSE(tabStops.empty());
    EXPECT_EQ(TabChain(tabStops.front()), tabStops);
}

// The three windows as the program builds them, each with the template it is built from.
struct STheWindows {
    CUpdaterDlg updater{nullptr, std::make_shared<CTestPortSignals>()};
    CAboutDlg about;
    CPortSettingsDlg ports{nullptr, std::make_shared<CTestPortSignals>()};
    const std::pair<const CTemplateDialog*, int> each[3] = {
        {&updater, kDialogUpdater}, {&about, kDialogAbout}, {&ports, kDialogPortSettings}};
};

TEST(TemplateDialogs, EachWindowRendersItsTemplate)
{
    const STheWindows windows;
    for (const auto& [dialog, templateId] : windows.each) {
        SCOPED_TRACE("dialog " + std::to_string(templateId));
        ExpectRendersItsTemplate(*dialog, templateId);
    }
}

TEST(TemplateDialogs, TextsFitTheirControls)
{
    const STheWindows windows;
    for (const auto& [dialog, templateId] : windows.each) {
        SCOPED_TRACE("dialog " + std::to_string(templateId));
        for (const auto& control : dialog->Controls()) {
            const QString text = TextOf(control.widget);
            if (text.isEmpty() || qobject_cast<QGroupBox*>(control.widget) != nullptr) {
                continue;
            }
            EXPECT_LE(control.widget->fontMetrics().horizontalAdvance(text),
                      control.widget->width())
                << text.toStdString() << " is clipped";
        }
    }
}

TEST(TemplateDialogs, DialogUnitsFollowTheFontInUse)
{
    QFont font = CTemplateDialog::DialogFont(*FindDialogTemplate(kDialogUpdater));
    const CDialogUnits normal(font);
    font.setPointSizeF(font.pointSizeF() * 2);
    const CDialogUnits large(font);
    EXPECT_GT(large.BaseX(), normal.BaseX());
    EXPECT_GT(large.BaseY(), normal.BaseY());
    // Neighbouring controls meet: edges are scaled, not lengths.
    EXPECT_EQ(normal.Rect(7, 7, 50, 14).right() + 1, normal.Rect(57, 7, 8, 14).left());
    EXPECT_EQ(normal.X(4), normal.BaseX());
    EXPECT_EQ(normal.Y(8), normal.BaseY());
}

TEST(TemplateDialogs, StringsAndUnknownNumbers)
{
    EXPECT_STREQ(LoadResourceString(kStringAboutEntry), "&About Downloader...");
    EXPECT_STREQ(LoadResourceString(kStringSettingsFile), "firmware_updater.ini");
    EXPECT_STREQ(LoadResourceString(999), "");
    EXPECT_EQ(FindDialogTemplate(999), nullptr);
    EXPECT_EQ(CTemplateDialog::LoadIconResource(kIconMain).pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_EQ(CTemplateDialog::LoadIconResource(kIconStatus).pixmap(32, 32).size(), QSize(32, 32));
}

}   // namespace

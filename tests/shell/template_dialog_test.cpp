// The three windows as their templates describe them: every control findable by its number,
// with its text, in tab order, at its place in dialog units of the font actually used.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"

namespace {

struct SExpected {
    int id;
    const char* kind;   // "button", "label", "group", "picture", "list"
    QString text;
    QRect units;        // x, y, width, height in dialog units
};

const char* KindOf(QWidget* widget)
{
    if (qobject_cast<QPushButton*>(widget) != nullptr) return "button";
    if (qobject_cast<QGroupBox*>(widget) != nullptr) return "group";
    if (qobject_cast<QComboBox*>(widget) != nullptr) return "list";
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->pixmap().isNull() ? "label" : "picture";
    }
    return "other";
}

QString TextOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return {};
}

void ExpectControls(const CTemplateDialog& dialog, const std::vector<SExpected>& expected,
                    QSize unitsSize)
{
    const CDialogUnits& units = dialog.Units();
    EXPECT_EQ(dialog.minimumSize(), units.Size(unitsSize.width(), unitsSize.height()));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());
    ASSERT_EQ(dialog.Controls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const SExpected& want = expected[i];
        QWidget* widget = dialog.Controls()[i].widget;
        SCOPED_TRACE(want.text.toStdString());
        EXPECT_EQ(dialog.Controls()[i].id, want.id);
        if (want.id != kControlNone) {
            EXPECT_EQ(dialog.GetDlgItem(want.id), widget);
        }
        EXPECT_STREQ(KindOf(widget), want.kind);
        EXPECT_EQ(TextOf(widget), want.text);
        const QRect place = units.Rect(want.units.x(), want.units.y(), want.units.width(),
                                       want.units.height());
        if (std::string(want.kind) == "picture") {
            EXPECT_EQ(widget->geometry(), QRect(place.topLeft(), QSize(32, 32)));
        } else if (std::string(want.kind) == "list") {
            EXPECT_EQ(widget->geometry().topLeft(), place.topLeft());
            EXPECT_EQ(widget->width(), place.width());
        } else {
            EXPECT_EQ(widget->geometry(), place);
        }
        EXPECT_TRUE(dialog.rect().contains(widget->geometry())) << "outside the window";
    }
}

// The tab-stop controls, in the order Tab visits them, starting from `first`.
std::vector<QWidget*> TabChain(QWidget* first)
{
    std::vector<QWidget*> chain{first};
    for (QWidget* next = first->nextInFocusChain(); next != first; next = next->nextInFocusChain()) {
        if (next->focusPolicy() & Qt::TabFocus) {
            chain.push_back(next);
        }
    }
    return chain;
}

TEST(TemplateDialogs, MainWindowHoldsItsControlsInTabOrder)
{
    CUpdaterDlg dialog(nullptr, std::make_shared<CTestPortLines>());
    ExpectControls(dialog,
                   {
                       {1, "button", "OK", {7, 7, 50, 14}},
                       {2, "button", "Quit", {65, 7, 50, 14}},
                       {1000, "button", "U P D A T E", {7, 77, 182, 14}},
                       {1009, "label", "Current operation:", {13, 40, 170, 8}},
                       {1002, "button", "COM Settings", {121, 7, 68, 14}},
                       {kControlNone, "group", "Status", {7, 25, 182, 47}},
                       {kControlNone, "picture", "", {85, 49, 20, 20}},
                   },
                   {196, 98});
    EXPECT_EQ(TabChain(dialog.GetDlgItem(1)),
              (std::vector<QWidget*>{dialog.GetDlgItem(1), dialog.GetDlgItem(2),
                                     dialog.GetDlgItem(1000), dialog.GetDlgItem(1002)}));
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(1))->isDefault());
    EXPECT_TRUE(qobject_cast<QLabel*>(dialog.GetDlgItem(1009))->alignment() & Qt::AlignHCenter);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST(TemplateDialogs, AboutBoxAndPortDialogHoldTheirControls)
{
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Firmware Updater");
    ExpectControls(about,
                   {
                       {kControlNone, "picture", "", {11, 17, 20, 20}},
                       {kControlNone, "label", "Downloader Version 1.0", {40, 10, 119, 8}},
                       {kControlNone, "label", "Copyright (C) KORVEL", {40, 25, 119, 8}},
                       {1, "button", "OK", {178, 7, 50, 14}},
                   },
                   {235, 55});
    EXPECT_TRUE(qobject_cast<QPushButton*>(about.GetDlgItem(1))->isDefault());

    CPortSettingsDlg ports(nullptr, std::make_shared<CTestPortLines>());
    ExpectControls(ports,
                   {
                       {1, "button", "OK", {80, 41, 50, 14}},
                       {2, "button", "Cancel", {25, 41, 50, 14}},
                       {1006, "list", "", {43, 14, 48, 65}},
                       {kControlNone, "label", "COM Port:", {7, 17, 34, 8}},
                       {1017, "button", "Status ...", {97, 14, 50, 14}},
                   },
                   {154, 62});
    EXPECT_EQ(TabChain(ports.GetDlgItem(1)),
              (std::vector<QWidget*>{ports.GetDlgItem(1), ports.GetDlgItem(2),
                                     ports.GetDlgItem(1006), ports.GetDlgItem(1017)}));
}

TEST(TemplateDialogs, TextsFitTheirControls)
{
    CUpdaterDlg updater(nullptr, std::make_shared<CTestPortLines>());
    CAboutDlg about;
    CPortSettingsDlg ports(nullptr, std::make_shared<CTestPortLines>());
    for (const CTemplateDialog* dialog : {static_cast<CTemplateDialog*>(&updater),
                                          static_cast<CTemplateDialog*>(&about),
                                          static_cast<CTemplateDialog*>(&ports)}) {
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

}  // namespace

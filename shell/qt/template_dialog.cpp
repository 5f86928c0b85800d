/*
 * Turns a numbered template into a live dialog. The constructor looks the template up, measures
 * its units in the dialog font and creates the controls in template order, which also sets the tab
 * order. DoModal runs the subclass's set-up once, then the event loop, and reduces the result to
 * the OK or Cancel number. Leaving goes through the virtual OnOK and OnCancel, so a subclass can
 * save first or refuse to close.
 */
#include "shell/qt/template_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "resources/resource_ids.h"
#include "services/window_texts.h"
#include "shell/qt/elided_combo_box.h"

namespace {

constexpr int kIconPixels = 32;
constexpr qreal kSmallestPoints = 8;

const SDialogTemplate& TemplateOrDie(int id)
{
    const SDialogTemplate* found = FindDialogTemplate(id);
    Q_ASSERT_X(found != nullptr, "CTemplateDialog", "no such dialog template");
    return *found;
}

Qt::WindowFlags FlagsFor(unsigned style)
{
    // CustomizeWindowHint switches off the default window decorations, so a caption or close box
    // appears only where the style bits below add it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    if ((style & kDialogCaption) != 0) {
        flags |= Qt::WindowTitleHint;
    }
    if ((style & kDialogSystemMenu) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    return flags;
}

}   // namespace

// The flags need a lookup of their own because the base is built before m_template. m_units reads
// m_template, so the header must keep declaring m_template first.
CTemplateDialog::CTemplateDialog(int templateId, QWidget* owner)
    : QDialog(owner, FlagsFor(TemplateOrDie(templateId).style)),
      m_template(TemplateOrDie(templateId)), m_units(DialogFont(m_template))
{
    // Set before any control exists: the children inherit this font, the same one m_units
    // measured, and the drop-down's size hint depends on it.
    setFont(DialogFont(m_template));
    setWindowTitle(QString::fromLatin1(m_template.title));
    setFixedSize(m_units.Size(m_template.width, m_template.height));

    QWidget* previousStop = nullptr;
    for (const SControlTemplate& control : m_template.controls) {
        QWidget* widget = CreateControl(control);
        widget->setProperty("controlId", control.id);
        m_controls.push_back({control.id, widget});
        // A control without the tab stop takes no focus from clicks either, and is left out of the
        // chain: for stop A, a label, stop B, the order set is A then B.
        if ((control.style & kStyleTabStop) == 0) {
            widget->setFocusPolicy(Qt::NoFocus);
            continue;
        }
        widget->setFocusPolicy(Qt::StrongFocus);
        if (previousStop != nullptr) {
            setTabOrder(previousStop, widget);
        }
        previousStop = widget;
    }
    // Frames go to the back, so that the controls they surround take the mouse (tooltips).
    for (const SControl& control : m_controls) {
        if (qobject_cast<QGroupBox*>(control.widget) != nullptr) {
            control.widget->lower();
        }
    }
}

QWidget* CTemplateDialog::CreateControl(const SControlTemplate& control)
{
    const QString text = QString::fromLatin1(control.text);
    const QRect area = m_units.Rect(control.x, control.y, control.width, control.height);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case EControlKind::kPushButton: {
        auto* button = new QPushButton(text, this);
        // The template's flat look is its platform's plain button; Qt's flat button has no
        // frame at all and would read as a label, so buttons keep the style's own frame.
        button->setAutoDefault(true);
        button->setDefault((control.style & kStyleDefaultButton) != 0);
        // Buttons with other numbers stay unconnected here; the subclass finds them with
        // GetDlgItem and connects them itself.
        if (control.id == kControlOk) {
            connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
        } else if (control.id == kControlCancel) {
            connect(button, &QPushButton::clicked, this, [this] { reject(); });
        }
        widget = button;
        break;
    }
    case EControlKind::kStaticText: {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(
            ((control.style & kStyleCentred) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
            Qt::AlignTop);
        label->setText(text);
        widget = label;
        break;
    }
    case EControlKind::kGroupBox:
        widget = new QGroupBox(text, this);
        break;
    case EControlKind::kIcon: {
        // The picture keeps its own size at the template's position.
        auto* picture = new QLabel(this);
        picture->setPixmap(LoadIconResource(control.iconId).pixmap(kIconPixels, kIconPixels));
        picture->setGeometry(area.x(), area.y(), kIconPixels, kIconPixels);
        picture->setAccessibleName(QString::fromLatin1(control.iconId == kIconStatus
                                                           ? kStatusPictureAccessibleName
                                                           : kProgramIconAccessibleName));
        // Returns early, as the shared setGeometry below would stretch the picture to the
        // template's size.
        return picture;
    }
    case EControlKind::kDropDownList: {
        auto* list = new CElidedComboBox(this);
        list->setEditable(false);
        // The template's height includes the opened list; the closed box takes the style's
        // height and the rest holds list rows.
        const int boxHeight = list->sizeHint().height();
        list->setGeometry(area.x(), area.y(), area.width(), boxHeight);
        const int rowHeight = list->fontMetrics().height() + 2;
        // With a template height of 100, a box of 24 and rows of 18, 76 / 18 gives 4 visible rows.
        // A template no taller than the box still gets one.
        list->setMaxVisibleItems(std::max(1, (area.height() - boxHeight) / rowHeight));
        return list;
    }
    }
    widget->setGeometry(area);
    return widget;
}

int CTemplateDialog::DoModal()
{
    InitDialog();
    return exec() == QDialog::Accepted ? kControlOk : kControlCancel;
}

// Kept out of the constructor, where a virtual call would not reach the subclass's OnInitDialog.
void CTemplateDialog::InitDialog()
{
    if (m_initialised) {
        return;
    }
    // Set before the call, so that a nested InitDialog returns at once.
    m_initialised = true;
    OnInitDialog();
}

QWidget* CTemplateDialog::GetDlgItem(int id) const
{
    // Several controls may share kControlNone, so it identifies none; those are reached through
    // Controls().
    if (id == kControlNone) {
        return nullptr;
    }
    for (const SControl& control : m_controls) {
        if (control.id == id) {
            return control.widget;
        }
    }
    return nullptr;
}

QFont CTemplateDialog::DialogFont(const SDialogTemplate& dialogTemplate)
{
    QFont wanted(QString::fromLatin1(dialogTemplate.fontName), dialogTemplate.fontPointSize);
    // QFontInfo reports the font really in use, so a differing family means the system substituted
    // another.
    if (QFontInfo(wanted).family() == wanted.family()) {
        return wanted;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font sized in pixels reports -1 points and is left alone; 7 points becomes 8.
    if (font.pointSizeF() > 0 && font.pointSizeF() < kSmallestPoints) {
        font.setPointSizeF(kSmallestPoints);
    }
    return font;
}

// The icons are compiled into this library; a static library's resources are registered
// by hand, or the linker leaves them out.
static void RegisterIcons()
{
    // Registered on the first call only. Q_INIT_RESOURCE must be used outside any namespace, so
    // this function is not in the unnamed one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
}

QIcon CTemplateDialog::LoadIconResource(int id)
{
    RegisterIcons();
    return QIcon(QStringLiteral(":/icons/%1.png").arg(id));
}

void CTemplateDialog::OnOK()
{
    accept();
}

void CTemplateDialog::OnCancel()
{
    // Names the base class because a plain reject() would come back here through the override,
    // without end.
    QDialog::reject();
}

// QDialog calls this for Escape and the close box, so they take the same path as the Cancel
// button.
void CTemplateDialog::reject()
{
    OnCancel();
}

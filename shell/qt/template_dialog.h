#pragma once
// A dialog built from one of the numbered templates: the template's font, fixed size, title and
// controls, each control findable by its number. The three windows derive from it.

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <vector>

#include "resources/dialog_templates.h"
#include "shell/qt/dialog_units.h"

class CTemplateDialog : public QDialog {
    Q_OBJECT

public:
    CTemplateDialog(int templateId, QWidget* owner);

    // Initialises the window (once) and runs it until it closes: 1 after OK, 2 after Cancel.
    int DoModal();
    // Runs OnInitDialog the first time; DoModal calls it, tests call it before show().
    void InitDialog();

    // The control numbered `id`, or nullptr.
    QWidget* GetDlgItem(int id) const;
    // Every control in template (tab) order, with its number.
    struct SControl {
        int id;
        QWidget* widget;
    };
    const std::vector<SControl>& Controls() const { return m_controls; }
    const CDialogUnits& Units() const { return m_units; }

    // The template's font where the system has it, else the system's own sans at least 8 pt.
    static QFont DialogFont(const SDialogTemplate& dialogTemplate);
    // Icon resource `id` (128, 131).
    static QIcon LoadIconResource(int id);

protected:
    // The window's own set-up, after its controls exist and before it is first shown.
    virtual void OnInitDialog() {}
    // Button 1 and Enter on the default button.
    virtual void OnOK();
    // Button 2, Escape and the close box.
    virtual void OnCancel();

    void reject() override;

private:
    QWidget* CreateControl(const SControlTemplate& control);

    const SDialogTemplate& m_template;
    CDialogUnits m_units;
    std::vector<SControl> m_controls;
    bool m_initialised = false;
};

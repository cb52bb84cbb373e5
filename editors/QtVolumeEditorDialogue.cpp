/*
 * The volume editor builds four editing tabs and adds them in a different order from the one in
 * which they are built. It gives the dialog a fixed size policy, sets the edit buttons once every
 * tab is in, and sizes itself to 400 x 400.
 */
#include "QtVolumeEditorDialogue.h"

#include <QSizePolicy>

#include "QtBrightContWidget.h"
#include "QtFilterWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtThresholdWidget.h"

QtVolumeEditorDialogue::QtVolumeEditorDialogue(QWidget* parent, const QString& name, bool modal,
                                               Qt::WindowFlags flags)
    : EditTabDialog(parent, name, modal, flags)
{
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed policy with height-for-width means layouts should not grow or shrink the dialog in
    // either direction.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build_tabs();
}

void QtVolumeEditorDialogue::build_tabs()
{
    isovaluetab = new QtIsoSurfaceWidget(this, "isovaluetab");
    isovaluetab->build();
    threshold_tab = new QtThresholdWidget(this, "threshold_tab");
    threshold_tab->build();
    filter_tab = new QtFilterWidget(this, "filter_tab");
    filter_tab->build();
    bricon_tab = new QtBrightContWidget(this, "bricon_tab");
    bricon_tab->build();

    // The brightness/contrast tab is built last but added first, so it comes first in the tab
    // order.
    add_edit_tab(bricon_tab, "Brightness/Contrast");
    add_edit_tab(threshold_tab, "Threshold");
    add_edit_tab(isovaluetab, "IsoSurface");
    add_edit_tab(filter_tab, "3D Volume Filters");

    set_edit_buttons();
    resize(400, 400);
}

void QtVolumeEditorDialogue::reset_tabs()
{
    // reset_tabs calls reset on the iso-surface, threshold and filter tabs only.
    isovaluetab->reset();
    threshold_tab->reset();
    filter_tab->reset();
}

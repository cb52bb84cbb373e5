#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "Vector.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QSlider;
class QVBoxLayout;
class VolDomain;

// The "Create Domain" page: a fill mode, a channel and the parameters of
// that mode, sent to the view as fill and preview requests. The seed is the
// voxel last picked in a slice view, which the view keeps. The domain of the
// last preview comes back here and is kept, so that an Apply with nothing
// changed hands it to the domain list instead of filling again.
class QtFloodFillWidget : public QWidget {
    Q_OBJECT
public:
    int mode = 0;                 // 0 labeller, 1 depth, 2 seed band, 3 region, 4 seeded gain, 5 gain
    int channel = 0;              // FloodChannel 0..5, last chosen
    QString name = "default";     // the name of every fill
    QColor colour = Qt::red;      // set by details_col only; fills are always opaque red
    QVBoxLayout* layout = nullptr;            // "filter_blayout"
    QComboBox* modeList = nullptr;            // "ffill_combobox"
    QComboBox* channelList = nullptr;         // "channel_combobox"

    QGroupBox* bandGroup = nullptr;
    int band = 0;                             // half-width of the seed band, grey levels
    QLabel* bandLabel = nullptr;
    QSlider* bandSlider = nullptr;

    QGroupBox* regionGroup = nullptr;
    int history_size = 10;                    // voxels
    QLabel* historyLabel = nullptr;
    QSlider* historySlider = nullptr;
    float std_tolerance = 1.5f;               // standard deviations
    QLabel* toleranceLabel = nullptr;
    QSlider* toleranceSlider = nullptr;       // hundredths

    QGroupBox* depthGroup = nullptr;
    int depth = 0;                            // layers
    QLabel* depthLabel = nullptr;
    QSlider* depthSlider = nullptr;

    QGroupBox* gainGroup = nullptr;
    QLabel* gainLabel = nullptr;
    QLabel* lowerLabel = nullptr;
    QLabel* upperLabel = nullptr;
    QSlider* gainSlider = nullptr;            // hundredths
    QSlider* lowerSlider = nullptr;
    QSlider* upperSlider = nullptr;
    int upper = 200;                          // grey levels
    int lower = 150;
    double gain = 0.0;                        // -1..1

    // The domain of the last preview while this panel owns it (not yet
    // handed to the domain list); null otherwise.
    VolDomain* preview_domain = nullptr;
    // Set by every change of mode, channel, parameter, seed or volume;
    // cleared when a preview domain arrives, so that an Apply hands over
    // only a domain made with the present parameters on the present volume.
    bool dirty = true;
    bool handed_over = false;                 // the last preview went to the domain list

    explicit QtFloodFillWidget(QWidget* parent = nullptr, const QString& object_name = QString());
    ~QtFloodFillWidget() override;

    void build();
    void apply();
    void preview();

public slots:
    void ffill_combobox_event(int index);
    void channel_combobox_event(int index);
    void ffill_seedband_event(int value);
    void regionhistory_event(int value);
    void regionstd_event(int value);
    void ffill_depth_event(int value);
    void upperBound_event(int value);
    void lowerBound_event(int value);
    void gain_event(int value);
    void seedpoint_slot(int x, int y, int z, int r, int g, int b, int unused);
    void ffillinfo_slot(int size);
    void details_col();
    // Takes the previewed domain over.
    void preview_domain_done_slot(VolDomain* domain);
    // A volume is being loaded: a preview not yet handed over was made on
    // the old one, so it is destroyed and the next Apply fills again.
    void volume_loading_slot();

signals:
    void channel_choice_signal(int channel);
    // Every colour sent is new and passes to the receiver; the name is
    // copied by the receiver during the call.
    void ffill_labeler_signal();
    void ffill_depth_signal(int depth, const char* name, Vector* colour);
    void ffill_seed_signal(int band, const char* name, Vector* colour);
    void ffill_region_signal(int history_size, float tolerance, const char* name, Vector* colour);
    void ffill_gainSeeded_signal(int upper, int lower, double gain, const char* name, Vector* colour);
    void ffill_gain_signal(int upper, int lower, double gain, const char* name, Vector* colour);
    void ffill_labeler_preview_signal();
    void ffill_depth_preview_signal(int depth, const char* name, Vector* colour);
    void ffill_seed_preview_signal(int band, const char* name, Vector* colour);
    void ffill_region_preview_signal(int history_size, float tolerance, const char* name, Vector* colour);
    void ffill_gainSeeded_preview_signal(int upper, int lower, double gain, const char* name, Vector* colour);
    void ffill_gain_preview_signal(int upper, int lower, double gain, const char* name, Vector* colour);
    // The kept preview domain; it passes to the receiver.
    void add_domain_with_popup_signal(VolDomain* domain);

private:
    // Emits the fill (preview false) or preview request of the present mode.
    void request(bool preview);
    void drop_preview();
};

/*
 * Declares two Qt Test classes whose private slots the test runner finds by name and calls in the
 * order declared. A slot ending in _data runs first and supplies the rows; the slot of the same
 * name without the suffix then runs once per row, so a pair must be renamed together.
 */
#pragma once
#include <QObject>

namespace qorv::test {

class MagnifierTest : public QObject
{
    Q_OBJECT
private slots:
    void offsets_data();
    void offsets();
    void tick_data();
    void tick();
    void sameAsWholeScreen_data();
    void sameAsWholeScreen();
    void colours_data();
    void colours();
    void nothingGrabbed();
    void copiesWebColour_data();
    void copiesWebColour();
    void colourForms_data();
    void colourForms();
    void recentColours();
    void repaintsWhatChanged_data();
    void repaintsWhatChanged();
};

class PickModeTest : public QObject
{
    Q_OBJECT
private slots:
    void startClicked();
    void hotKey_data();
    void hotKey();
    void pointerMoved_data();
    void pointerMoved();
    void unknownPlacement_data();
    void unknownPlacement();
    void movesOverControlsCountOnce();
    void placementOnMonitors_data();
    void placementOnMonitors();
    void dodgesOnPointersMonitor();
    void stillPicture_data();
    void stillPicture();
    void noStillPicture();
};

} // namespace qorv::test

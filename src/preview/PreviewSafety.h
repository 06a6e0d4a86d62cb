#pragma once

// What the preview's browser engine needs before the QApplication exists:
// the scheme that local pages are shown through, and the engine's switches
// that keep WebRTC off the network.
class PreviewSafety
{
public:
    static void beforeApplication();
};

#pragma once

// The toolkit's life in this process. main creates one Application before
// any window, surface or font is used, and keeps it until the end:
//
//     int main(int argc, char** argv) {
//         platform::Application application(argc, argv);
//         platform::createWindow({u"Title"}, procedure);  // procedure: void(Message const&)
//         platform::showWindow();
//         platform::startTimer(16);
//         return platform::run();                          // until quit(code)
//     }
//
// Toolkit objects live only inside the Application: nothing of the toolkit
// sits in static storage, and the window and controls are deleted before
// the toolkit ends.

namespace ombrel::platform {

class Application {
public:
    // Pixel sizes are physical: the toolkit's high-DPI scaling is turned
    // off. Raises std::runtime_error "Cannot connect to a display" when no
    // display is set and no platform was chosen (QT_QPA_PLATFORM), where the
    // toolkit would otherwise abort the process.
    // Without XDG_RUNTIME_DIR it gives the toolkit a private runtime folder
    // (mode 0700), removed again at the end. The toolkit's own texts (file
    // dialogs, standard buttons) come in Simplified Chinese under every
    // locale when its translation is installed, else in English.
    Application(int& argc, char** argv);
    ~Application();
    Application(Application const&) = delete;
    Application& operator=(Application const&) = delete;
};

// Runs the message loop until quit() and returns its code (at once when quit
// was called before). An exception that escapes a message handler ends
// every running loop and is raised again here.
int run();

// Ends the message loop (also inside a modal box) with the given code.
void quit(int code);

// Delivers the pending events without waiting, then raises an exception
// that escaped a message handler meanwhile. For tests and start-up code
// that run no loop.
void processEvents();

// Whether the program runs without a screen (the off-screen platform):
// message boxes and file dialogs then answer at once, as if cancelled.
bool offscreen();

} // namespace ombrel::platform

/*
 * Starts the GUI application: it initializes it, sets its title, creates the TFormSelect form and
 * runs it. Any exception that escapes is shown through the application.
 */
#include "Unitselect.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->SetTitle("keltrop frontend");
        Application->CreateForm<TFormSelect>(&FormSelect);
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(exception);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    return 0;
}

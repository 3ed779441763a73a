// ZelvonaTelepito.exe: the setup program's entry.
#include "Application.h"
#include "ProductInfo.h"
#include "TelepitoMain.h"
#include "WinHandles.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace zelvona;
    // The shortcut step's shell objects need COM on this thread for the
    // program's whole life.
    ComInit com(COINIT_APARTMENTTHREADED);

    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_USEREX_CLASSES |
                                             ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);

    Application.Title = WideFromUtf8(kApplicationTitle);
    TfrmTelepitoMain form;
    try {
        form.Create();
    } catch (const std::exception& e) {
        Application.ShowException(e.what());
        return 1;
    }
    return Application.Run();
}

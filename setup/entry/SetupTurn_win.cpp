#include "SetupTurn_win.h"

#include "ScopeExit.h"
#include "SystemLibrary.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace zelvona {

namespace {

constexpr wchar_t kNamespaceName[] = L"ZelvonaTelepito";
constexpr wchar_t kMutexInNamespace[] = L"ZelvonaTelepito\\Fut";
constexpr wchar_t kGlobalMutex[] = L"Global\\ZelvonaTelepito.Fut";
// Where there is no private namespace: the names tried, ".2" ... added.
constexpr int kGlobalNames = 8;
// Administrators and SYSTEM only, Administrators the owner. A process that
// cannot make Administrators the owner (not an administrator) makes it
// without, and owns it itself.
constexpr wchar_t kAdministratorsOwned[] = L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)";
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";

// A security descriptor from its text, for the life of the object.
class SecurityAttributes {
public:
    explicit SecurityAttributes(const wchar_t* text) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1,
                                                                   &descriptor, nullptr))
            descriptor_.Reset(descriptor);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_.Get();
        attributes_.bInheritHandle = FALSE;
    }
    // Null when the text could not be made into one.
    SECURITY_ATTRIBUTES* Get() { return descriptor_ ? &attributes_ : nullptr; }

private:
    UniqueLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// The functions of private namespaces, looked up at run time: the 32-bit
// program must still load on Windows XP, which has none.
struct NamespaceFunctions {
    using CreateBoundary = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSid = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundary = VOID(WINAPI*)(HANDLE);
    using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespace = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    using Close = BOOLEAN(WINAPI*)(HANDLE, ULONG);

    NamespaceFunctions() {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        createBoundary = ProcAddress<CreateBoundary>(kernel, "CreateBoundaryDescriptorW");
        addSid = ProcAddress<AddSid>(kernel, "AddSIDToBoundaryDescriptor");
        deleteBoundary = ProcAddress<DeleteBoundary>(kernel, "DeleteBoundaryDescriptor");
        createNamespace = ProcAddress<CreateNamespace>(kernel, "CreatePrivateNamespaceW");
        openNamespace = ProcAddress<OpenNamespace>(kernel, "OpenPrivateNamespaceW");
        close = ProcAddress<Close>(kernel, "ClosePrivateNamespace");
    }
    bool Present() const {
        return createBoundary && addSid && deleteBoundary && createNamespace && openNamespace &&
               close;
    }

    CreateBoundary createBoundary = nullptr;
    AddSid addSid = nullptr;
    DeleteBoundary deleteBoundary = nullptr;
    CreateNamespace createNamespace = nullptr;
    OpenNamespace openNamespace = nullptr;
    Close close = nullptr;
};

enum class Answer { Granted, Held, NoNamespace };

bool WellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return sid && ::IsValidSid(sid) && ::IsWellKnownSid(sid, type);
}

// The mutex in the Administrators' private namespace; NoNamespace where
// there can be none (the system has no private namespaces, or this process
// may not make one: not an administrator).
Answer TakeInPrivateNamespace(const NamespaceFunctions& functions, HANDLE& privateNamespace,
                              UniqueHandle& mutex) {
    if (!functions.Present())
        return Answer::NoNamespace;
    // Wine 8 makes no boundary descriptor, and its CreatePrivateNamespaceW
    // is a stub that ends the process: it is never reached there.
    HANDLE boundary = functions.createBoundary(kNamespaceName, 0);
    if (!boundary)
        return Answer::NoNamespace;
    const ScopeExit deleteBoundary([&] { functions.deleteBoundary(boundary); });
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !functions.addSid(&boundary, administrators))
        return Answer::NoNamespace;

    // A namespace with the system's default security would be open to all.
    SecurityAttributes onlyAdministrators(kAdministratorsOnly);
    if (!onlyAdministrators.Get())
        return Answer::NoNamespace;
    // Made by the first setup, opened by the others; one that goes away in
    // between is made again.
    for (int attempt = 0; attempt < 3 && !privateNamespace; ++attempt) {
        privateNamespace =
            functions.createNamespace(onlyAdministrators.Get(), boundary, kNamespaceName);
        if (privateNamespace)
            break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return Answer::NoNamespace;
        privateNamespace = functions.openNamespace(boundary, kNamespaceName);
        if (!privateNamespace && ::GetLastError() == ERROR_ACCESS_DENIED)
            return Answer::Held; // an administrator's, closed to this process
    }
    if (!privateNamespace)
        return Answer::Held;

    // Only administrators can make anything in it: whatever is there is a
    // setup's.
    mutex.Reset(::CreateMutexW(onlyAdministrators.Get(), FALSE, kMutexInNamespace));
    return mutex && ::GetLastError() != ERROR_ALREADY_EXISTS ? Answer::Granted : Answer::Held;
}

enum class GlobalName { Made, SetupsOwn, TakenByOthers };

// One name in Global\: made here, a setup's already, or someone else's.
GlobalName TakeGlobalName(const std::wstring& name, UniqueHandle& mutex) {
    SecurityAttributes owned(kAdministratorsOwned), unowned(kAdministratorsOnly);
    HANDLE made = ::CreateMutexW(owned.Get(), FALSE, name.c_str());
    DWORD error = ::GetLastError();
    if (!made && error == ERROR_INVALID_OWNER) {
        made = ::CreateMutexW(unowned.Get(), FALSE, name.c_str());
        error = ::GetLastError();
    }
    if (made && error != ERROR_ALREADY_EXISTS) {
        mutex.Reset(made);
        return GlobalName::Made;
    }
    // There already: made by a setup, or by anyone at all. One this process
    // cannot even read (or another kind of object) is no setup's: a setup's
    // grants Administrators and SYSTEM everything.
    const UniqueHandle existing(made ? made : ::OpenMutexW(READ_CONTROL, FALSE, name.c_str()));
    if (!existing)
        return GlobalName::TakenByOthers;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read =
        ::GetSecurityInfo(existing.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                          nullptr, nullptr, nullptr, &descriptor);
    const UniqueLocalMemory descriptorOwner(descriptor);
    return read == ERROR_SUCCESS && (WellKnown(owner, WinBuiltinAdministratorsSid) ||
                                     WellKnown(owner, WinLocalSystemSid))
               ? GlobalName::SetupsOwn
               : GlobalName::TakenByOthers;
}

// XP and Wine: a mutex in Global\, where anyone can make an object of the
// name first. The setups take the first of a short row of names that is not
// someone else's, so one taken name neither keeps them out nor lets two run
// at once; with every name taken, this one runs without a turn.
bool TakeGlobalMutex(UniqueHandle& mutex) {
    for (int number = 1; number <= kGlobalNames; ++number) {
        const std::wstring name = number == 1
                                      ? std::wstring(kGlobalMutex)
                                      : std::wstring(kGlobalMutex) + L"." + std::to_wstring(number);
        switch (TakeGlobalName(name, mutex)) {
        case GlobalName::Made:
            return true;
        case GlobalName::SetupsOwn:
            return false;
        case GlobalName::TakenByOthers:
            break;
        }
    }
    return true;
}

} // namespace

SetupTurn::SetupTurn() {
    const NamespaceFunctions functions;
    switch (TakeInPrivateNamespace(functions, namespace_, mutex_)) {
    case Answer::Granted:
        granted_ = true;
        break;
    case Answer::Held:
        granted_ = false;
        break;
    case Answer::NoNamespace:
        granted_ = TakeGlobalMutex(mutex_);
        break;
    }
}

SetupTurn::~SetupTurn() {
    mutex_.Reset();
    if (namespace_) {
        const NamespaceFunctions functions;
        functions.close(namespace_, 0);
    }
}

} // namespace zelvona

#include "support/Host.h"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace test {

using ws::StatusChain;
using ws::runtime::ServiceManager;
using ws::runtime::WebServiceInfo;

namespace {

// The descriptor names the library so, and deploy copies it under the same name beside the
// descriptor.
constexpr char kLibraryName[] = "libservice.so";

// Where TestServiceCalled finds the host, since the C services have no pointer to it.
Host* theHost = nullptr;

void expectSuccess(int32_t code, const std::string& what) {
    if (code != 0) throw std::runtime_error(what + " gave " + std::to_string(code));
}

kzengine::Type engineType(const std::string& name) {
    using kzengine::Type;
    const std::map<std::string, Type> types = {{"String", Type::string()},
                                               {"Bool", Type::of<bool>()},
                                               {"I32", Type::of<int32_t>()},
                                               {"U32", Type::of<uint32_t>()},
                                               {"Class", Type::object()}};
    // Throws std::out_of_range for a type that is not in the table.
    return types.at(name);
}

void defineZEL(const VAV& vav) {
    kzengine::ZEL zel{.name = vav.name, .body = vav.body};
    for (const Terminal& terminal : vav.terminals) {
        // The size before the push, so the first terminal gets 0. writeVAV counts the same way for
        // ConnPaneNum, and the two must agree.
        const auto connector = static_cast<uint8_t>(zel.terminals.size());
        zel.terminals.push_back({terminal.name, connector, engineType(terminal.type)});
    }
    kzengine::define(std::move(zel));
}

void writeVAV(std::ostream& out, const std::string& section, const VAV& vav) {
    out << '[' << section << "]\nName=" << vav.name << "\nMode=" << vav.mode
        << "\nKeepInMemory=False\nTerminalOutputType=JSON\nTerminalList=";
    for (const Terminal& terminal : vav.terminals) out << terminal.name << ':';
    // The extra keys have to come before the next section header, or they would belong to a
    // terminal.
    out << '\n' << vav.keys << '\n';

    int connector = 0;
    for (const Terminal& terminal : vav.terminals) {
        out << '[' << section << '_' << terminal.name << "]\nName=" << terminal.name
            << "\nConnPaneNum=" << connector++
            << "\nIoStatus=" << (terminal.isOutput ? "output" : "input")
            << "\nKZTypeString=" << terminal.type
            << "\nInstantiationVAV=" << terminal.instantiationVAV << '\n';
    }
}

std::string descriptorText(const Service& service) {
    std::ostringstream out;
    int vavs = 0;
    int routes = 0;
    int attributes = 0;
    for (const VAV& vav : service.vavs) {
        writeVAV(out, "VAVDefinition_" + std::to_string(++vavs), vav);
        // An AUX VAV is defined but gets no route. With the modes WS, AUX, WS there are
        // definitions 1 to 3 and routes 1 and 2, without a gap.
        if (vav.mode == "AUX") continue;
        out << "[RoutingTemplate_" << ++routes
            << "]\nTemplate=" << (vav.route.empty() ? '/' + vav.name : vav.route)
            << "\nType=Method\nHttpMethod=GET\nVavName=" << vav.name << '\n';
    }
    for (const auto& [name, value] : service.attributes) {
        out << "[ServiceAttribute_" << ++attributes << "]\nName=" << name
            << "\nType=String\nValue=" << value << '\n';
    }
    // Comes last because it states how many of the other sections were written.
    out << "[Service]\nServiceName=" << service.name << "\nServiceType=" << service.type
        << "\nRizadVersion=17.0\nTargetPlatform=Linux\nBitness=32\nServiceDllPath=" << kLibraryName
        << "\nNumVAVDefinitions=" << vavs << "\nNumRoutingTemplates=" << routes
        << "\nNumServiceAttributes=" << attributes << '\n'
        << service.keys << '\n';
    return out.str();
}

}  // namespace

std::string Response::text(const std::string& terminal) const {
    const auto* found = vav ? vav->findTerminal(ws::String(terminal.c_str())) : nullptr;
    if (found == nullptr) throw std::runtime_error("no terminal " + terminal);
    ws::String value;
    StatusChain status = StatusChain::cleared();
    found->parameter()->GetStringValue(value, status);
    return ws::ANSIString(value).c_str();
}

Host::Host() {
    expectSuccess(restart(), "starting the runtime");
    theHost = this;
}

Host::~Host() {
    // The runtime has to go first: descriptors_ and directory_, which it may still use, are
    // destroyed after this body. Services called meanwhile still find theHost.
    release();
    if (theHost == this) theHost = nullptr;
}

void Host::release() {
    // The exchange keeps the destructor from releasing again after an explicit release().
    if (std::exchange(needsRelease_, false)) ws::runtime::ReleaseWSRuntime();
}

int32_t Host::restart() {
    StatusChain status = StatusChain::cleared();
    manager_ = ws::runtime::InitWSRuntime(status);
    // Set whatever the code is, because a failed start has to be released as well.
    needsRelease_ = true;
    return status.code();
}

std::filesystem::path Host::deploy(const Service& service) {
    // A new number for each deployment, so the same service can be deployed twice, or from several
    // threads, without sharing a directory.
    const std::filesystem::path name = std::to_string(++lastDirectory_);
    auto file = directory_.write(name / "WebService.ini", descriptorText(service));
    if (service.type == "C_REST") {
        std::filesystem::copy_file(TEST_SERVICE_FILE, directory_ / name / kLibraryName);
    }
    for (const VAV& vav : service.vavs) {
        if (vav.body) defineZEL(vav);
    }
    return file;
}

WebServiceInfo& Host::describe(const Service& service) {
    const std::filesystem::path file = deploy(service);
    StatusChain status = StatusChain::cleared();
    auto descriptor = std::make_unique<WebServiceInfo>(
        file.parent_path().c_str(), file.c_str(), service.handle, ws::String(),
        service.configuration, false, nullptr, status, false);
    expectSuccess(status.code(), "reading the descriptor of " + service.name);
    descriptor->setProtectedService(service.isProtected);

    const std::lock_guard lock(mutex_);
    // The list holds pointers, so the reference stays valid when the vector grows.
    return *descriptors_.emplace_back(std::move(descriptor));
}

int32_t Host::load(WebServiceInfo& descriptor) {
    StatusChain status = StatusChain::cleared();
    manager_->LoadWebService(&descriptor, status);
    const std::lock_guard lock(mutex_);
    if (status.isNotError()) {
        // A failed load leaves the map alone, so requests still go to the service loaded before
        // under this handle. A successful one replaces it.
        loaded_[static_cast<uint32_t>(descriptor.getServiceHandle())] = &descriptor;
    }
    return status.code();
}

int32_t Host::call(void (ServiceManager::*operation)(unsigned long, StatusChain&),
                   uint32_t handle) {
    StatusChain status = StatusChain::cleared();
    (manager_->*operation)(handle, status);
    return status.code();
}

WebServiceInfo& Host::start(const Service& service) {
    WebServiceInfo& descriptor = describe(service);
    expectSuccess(load(descriptor), "loading " + service.name);
    expectSuccess(call(&ServiceManager::StartWebService, service.handle),
                  "starting " + service.name);
    // A code of 0 does not suffice here; the state must have arrived at STARTED too.
    if (descriptor.getServiceState() != ws::runtime::ServiceState::STARTED) {
        throw std::runtime_error(service.name + " did not start");
    }
    return descriptor;
}

Response Host::match(uint32_t handle, const std::string& url) {
    std::unique_lock lock(mutex_);
    // Throws std::out_of_range if nothing was loaded under the handle.
    WebServiceInfo& descriptor = *loaded_.at(handle);
    // Matching happens outside the lock, so that threads can send requests at the same time.
    lock.unlock();

    StatusChain status = StatusChain::cleared();
    ws::shared::VAVInfo* vav = nullptr;
    ws::runtime::RoutingTemplate* route = nullptr;
    ws::runtime::RoutingTemplateType type{};
    descriptor.matchRequest(url.c_str(), ws::runtime::HTTPMethod::GET, &vav, &route, type, status);
    // The response takes ownership of the matched VAV, which must therefore outlive its run. The
    // route is not kept.
    return {status.code(), std::unique_ptr<ws::shared::VAVInfo>(vav)};
}

int32_t Host::run(ws::runtime::IRequestAPIHandler& handler, ws::shared::VAVInfo& vav) {
    StatusChain status = StatusChain::cleared();
    manager_->RunVAV(&handler, &vav, ++lastRequestId_, status);
    return status.code();
}

Response Host::request(ws::runtime::IRequestAPIHandler& handler, const std::string& url) {
    Response response = match(handler.GetWebServiceHandle(), url);
    // No VAV and no error becomes 404, while an error from matching keeps its own code. Either way
    // nothing is run.
    if (response.vav == nullptr && response.code == 0) response.code = Response::kNoMatch;
    if (response.code == 0) response.code = run(handler, *response.vav);
    return response;
}

Response Host::request(uint32_t handle, const std::string& url) {
    RequestHandler handler(handle);
    return request(handler, url);
}

}  // namespace test

// Needs a live Host. Without an onServiceCall the entry does nothing.
void TestServiceCalled(const test::ServiceCall& call) {
    if (test::theHost->onServiceCall) test::theHost->onServiceCall(call);
}

// The curl worker: one thread, one multi handle, every transfer of every client.
//
// A transfer is configured on the sending thread and handed to the worker, which alone touches it
// from then on. Cancellation (the caller's token or the end of its client) fails the task at once
// from the cancelling thread and wakes the worker, which removes the transfer. curl's callbacks
// write only into the transfer, so a client may go away at any moment.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/Core/Exceptions.h"
#include "Engine/Net/HttpClient.h"

namespace Engine::Net {
namespace {

struct CurlTransfer;

class Worker {
public:
    // Started on first use; never destroyed, so a client dropped during exit still finds it.
    static Worker& Get();

    // Takes the transfer over; fails it when the worker has stopped.
    void Add(std::unique_ptr<CurlTransfer> transfer);
    // Makes the worker look at its transfers again; safe from any thread.
    void Wake();

private:
    Worker();
    void Run();
    void Stop();

    std::mutex mutex_;
    CURLM* multi_ = nullptr;  // null once stopped
    std::vector<std::unique_ptr<CurlTransfer>> incoming_;
    bool stopping_ = false;
    std::thread thread_;
};

std::exception_ptr Stopped() { return std::make_exception_ptr(OperationCanceled("The HTTP worker has stopped.")); }

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

template <typename T>
void SetOption(CURL* easy, CURLoption option, T value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw InvalidOperationException("The HTTP transfer could not be configured.");
}

size_t Receive(char* data, size_t size, size_t count, void* user);

struct CurlTransfer {
    explicit CurlTransfer(HttpTransfer request);

    void Cancel() noexcept {
        canceled = true;
        promise.TrySetCanceled();
        Worker::Get().Wake();
    }

    struct OnStop {
        CurlTransfer* transfer;
        void operator()() const noexcept { transfer->Cancel(); }
    };

    Promise<HttpResponse> promise;
    std::string description;  // method and address without user information or query, for messages
    std::optional<HttpContent> content;
    std::string received;
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::atomic<bool> canceled{false};
    std::optional<std::stop_callback<OnStop>> onStop;  // last: unregistered before anything else goes
};

void AppendHeader(std::unique_ptr<curl_slist, ListDeleter>& list, const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (!head) throw std::bad_alloc();
    if (!list) list.reset(head);
}

CurlTransfer::CurlTransfer(HttpTransfer request)
    : description(std::string(MethodName(request.method)) + " " + request.uri.Origin() + request.uri.Path()),
      content(std::move(request.content)),
      easy(curl_easy_init()) {
    if (!easy) throw std::bad_alloc();
    CURL* e = easy.get();
    const bool https = request.uri.Scheme() == "https";
    SetOption(e, CURLOPT_URL, request.uri.ToString().c_str());
    SetOption(e, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    SetOption(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    SetOption(e, CURLOPT_MAXREDIRS, 10L);
    SetOption(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    SetOption(e, CURLOPT_NOSIGNAL, 1L);
    SetOption(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    SetOption(e, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(e, CURLOPT_SSL_VERIFYHOST, 2L);
    SetOption(e, CURLOPT_VERBOSE, 0L);
    if (request.uri.IsLoopback()) SetOption(e, CURLOPT_PROXY, "");
    SetOption(e, CURLOPT_WRITEFUNCTION, &Receive);
    SetOption(e, CURLOPT_WRITEDATA, this);

    switch (request.method) {
        case HttpMethod::Get: SetOption(e, CURLOPT_HTTPGET, 1L); break;
        case HttpMethod::Post: SetOption(e, CURLOPT_POST, 1L); break;
        case HttpMethod::Patch: SetOption(e, CURLOPT_CUSTOMREQUEST, "PATCH"); break;
    }
    if (content) {
        SetOption(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content->Body().size()));
        SetOption(e, CURLOPT_POSTFIELDS, content->Body().c_str());
    } else if (request.method == HttpMethod::Post) {
        // An empty body, not one read from standard input.
        SetOption(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        SetOption(e, CURLOPT_POSTFIELDS, "");
    }

    for (const auto& header : request.headers.Entries())
        // "Name;" is curl's form for a header with an empty value ("Name:" would remove it).
        AppendHeader(headerList, header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    // Without content, "Content-Type:" stops curl adding a form type to a POST.
    AppendHeader(headerList, content ? "Content-Type: " + content->MediaType() : "Content-Type:");
    AppendHeader(headerList, "Expect:");
    SetOption(e, CURLOPT_HTTPHEADER, headerList.get());
}

size_t Receive(char* data, size_t size, size_t count, void* user) {
    try {
        static_cast<CurlTransfer*>(user)->received.append(data, size * count);
        return size * count;
    } catch (...) {
        return 0;  // curl ends the transfer with a write error
    }
}

HttpRequestError Classify(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpRequestError::Timeout;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return HttpRequestError::Connection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED:
            return HttpRequestError::SecureConnection;
        default:
            return HttpRequestError::InvalidResponse;
    }
}

void Finish(CurlTransfer& transfer, CURLcode result) {
    if (result != CURLE_OK) {
        transfer.promise.TrySetException(std::make_exception_ptr(HttpRequestException(
            Classify(result), transfer.description + " failed: " + curl_easy_strerror(result) + ".")));
        return;
    }
    HttpResponse response;
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = static_cast<int>(status);
    curl_header* etag = nullptr;
    if (curl_easy_header(transfer.easy.get(), "ETag", 0, CURLH_HEADER, -1, &etag) == CURLHE_OK)
        response.etag = etag->value;
    response.body = std::move(transfer.received);
    transfer.promise.TrySetValue(std::move(response));
}

Worker& Worker::Get() {
    static Worker* const worker = [] {
        auto* created = new Worker();
        // Registered after curl (and the TLS library under it) set up their own exit handlers, so
        // it runs before them.
        std::atexit([] { Get().Stop(); });
        return created;
    }();
    return *worker;
}

Worker::Worker() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw InvalidOperationException("libcurl failed to start.");
    multi_ = curl_multi_init();
    if (!multi_) throw InvalidOperationException("libcurl failed to start.");
    thread_ = std::thread([this] { Run(); });
}

void Worker::Add(std::unique_ptr<CurlTransfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) incoming_.push_back(std::move(transfer));
    }
    if (transfer) {
        transfer->promise.TrySetException(Stopped());
        return;
    }
    Wake();
}

void Worker::Wake() {
    std::lock_guard lock(mutex_);
    if (multi_) curl_multi_wakeup(multi_);
}

void Worker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
}

void Worker::Run() {
    // Transfers are destroyed only while mutex_ is free: destroying one waits for a cancellation
    // running on another thread, and that takes mutex_ to wake the worker.
    std::vector<std::unique_ptr<CurlTransfer>> active;
    const auto detach = [this](const std::unique_ptr<CurlTransfer>& t) { curl_multi_remove_handle(multi_, t->easy.get()); };
    while (true) {
        std::vector<std::unique_ptr<CurlTransfer>> added;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            added.swap(incoming_);
            stopping = stopping_;
        }
        for (auto& transfer : added) {
            if (transfer->canceled) continue;
            curl_multi_add_handle(multi_, transfer->easy.get());
            active.push_back(std::move(transfer));
        }
        added.clear();
        if (stopping) break;

        std::erase_if(active, [&](const std::unique_ptr<CurlTransfer>& t) {
            if (!t->canceled) return false;
            detach(t);
            return true;
        });

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            const auto it = std::find_if(active.begin(), active.end(),
                                         [easy](const std::unique_ptr<CurlTransfer>& t) { return t->easy.get() == easy; });
            detach(*it);
            Finish(**it, result);
            active.erase(it);
        }
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }

    for (const auto& transfer : active) {
        detach(transfer);
        transfer->promise.TrySetException(Stopped());
    }
    active.clear();
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(mutex_);
        multi = std::exchange(multi_, nullptr);
    }
    curl_multi_cleanup(multi);
}

class CurlHandler final : public IHttpHandler {
public:
    Task<HttpResponse> SendAsync(HttpTransfer request, std::stop_token token) override {
        if (token.stop_requested()) return Task<HttpResponse>::FromException(std::make_exception_ptr(OperationCanceled()));
        Worker& worker = Worker::Get();  // curl is set up before the first handle is made
        auto transfer = std::make_unique<CurlTransfer>(std::move(request));
        Task<HttpResponse> task = transfer->promise.GetTask();
        transfer->onStop.emplace(token, CurlTransfer::OnStop{transfer.get()});
        worker.Add(std::move(transfer));
        return task;
    }
};

}  // namespace

std::shared_ptr<IHttpHandler> CurlHttpHandler() { return std::make_shared<CurlHandler>(); }

}  // namespace Engine::Net

#pragma once

// One feed attempt made here and now: the loader's steps around its transport, the answer
// waited for on the calling thread's event loop.
#include "qt/qt_test_support.h"

#include "sidelist/loader/more_apps_loader.h"

#include <optional>

namespace sidelist::testing {

// The transport's answer, waited for (at most 30 s).
inline std::optional<FeedResponse> sendNow(const FeedTransport& transport, const FeedRequest& request) {
    std::optional<std::optional<FeedResponse>> answer;
    const auto owner = transport(request, [&](std::optional<FeedResponse> response) { answer = std::move(response); });
    lumograph::testing::waitUntil([&] { return answer.has_value(); }, 30000);
    return answer.value_or(std::nullopt);
}

// What one refresh of the loader brings: the new feed, or nothing.
inline std::optional<MoreAppsFeed> refreshNow(const MoreAppsLoader& loader) {
    const std::optional<MoreAppsLoader::Attempt> attempt = loader.beginRefresh();
    if (!attempt) return std::nullopt;
    return loader.finishRefresh(*attempt, sendNow(loader.transport, attempt->request));
}

}  // namespace sidelist::testing

// The handler types of downloads. Every handler may be null and is tested
// before it is invoked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/delegate.h"
#include "engine/image/texture.h"

namespace MyFramework {

// The fraction of the file present, from 0 to below 1.
using DownloadProgressHandler = Delegate<void(float progress)>;
// A readable error text.
using DownloadErrorHandler = Delegate<void(const std::string& error)>;
// A parameterless callback: a pause noticed, a file completed.
using DownloadAction = Delegate<void()>;

using DownloadTextHandler = Delegate<void(const std::string& text)>;
using DownloadBytesHandler = Delegate<void(const std::vector<uint8_t>& data)>;
using DownloadTextureHandler = Delegate<void(std::shared_ptr<const engine::Texture> texture)>;

}  // namespace MyFramework

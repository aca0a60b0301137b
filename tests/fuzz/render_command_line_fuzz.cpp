// Any argument list for marulex-render: the input split at every 0x00 byte, without the program's
// name. What it accepts must be a picture, an animation or a description that can be made.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/split_arguments.h"
#include "tools/animated_webp.h"
#include "tools/render/render_options.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The value after `name`, as the parser must have read it: a whole decimal number.
long long ValueOf(const std::vector<std::string>& arguments, const std::string& name) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == name) {
      char* end = nullptr;
      const long long value = std::strtoll(arguments[i + 1].c_str(), &end, 10);
      Check(!arguments[i + 1].empty() && *end == '\0');
      return value;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments = SplitAtZeros(data, size);
  if (size == 0) arguments.clear();

  const auto parsed = marulex::ParseRenderOptions(arguments);
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    Check(!problem->empty());
    return 0;
  }
  const auto& options = std::get<marulex::RenderOptions>(parsed);
  const auto extension = options.output.extension();
  if (options.describe) {
    Check(options.output.empty() && !options.atlas_only && options.frames == 0);
    return 0;
  }
  if (options.atlas_only) {
    Check(arguments.size() == 3 && options.frames == 0);
    Check(extension == ".ppm" || extension == ".png");
    return 0;
  }
  Check(options.width >= 0 && options.height >= 0 && options.width <= 65535 &&
        options.height <= 65535);
  Check(std::int64_t{options.width} * options.height <= std::int64_t{1} << 26);
  Check(options.ticks == ValueOf(arguments, "--ticks"));
  if (options.frames > 0) {
    Check(extension == ".webp");
    Check(options.frames == ValueOf(arguments, "--frames") &&
          options.frames <= marulex::kMaxFrames);
    Check(options.width <= marulex::kMaxWebpSide && options.height <= marulex::kMaxWebpSide);
  } else {
    Check(extension == ".ppm" || extension == ".png");
  }
  return 0;
}

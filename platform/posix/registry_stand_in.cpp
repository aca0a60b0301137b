/*
 * Serves registry reads on Linux from a file: OpenUsersKeyIn loads the file, either the one
 * RegistryFilePath picks or any given path, and builds the full key name under HKEY_USERS. If the
 * key is present, it returns a FileKey that owns the loaded file and that name, so each Read looks
 * values up in the copy loaded at open time.
 */
#include "platform/posix/registry_stand_in.h"

#include <cstdlib>
#include <string>

#include "platform/registry_file.h"

namespace marulex::posix {

namespace {

class FileKey final : public RegistryKey {
 public:
  FileKey(RegistryFile file, std::string key) : file_(std::move(file)), key_(std::move(key)) {}
  RegistryValue Read(std::string_view name) override { return file_.Read(key_, name); }

 private:
  RegistryFile file_;
  std::string key_;
};

}  // namespace

std::filesystem::path RegistryFilePath() {
  const char* named = std::getenv(kRegistryFileVariable);
  if (named != nullptr && named[0] != '\0') return named;
  return kSystemRegistryFile;
}

std::unique_ptr<RegistryKey> OpenUsersKeyIn(const std::filesystem::path& file,
                                            std::string_view path) {
  std::optional<RegistryFile> registry = RegistryFile::Load(file);
  if (!registry) return nullptr;
  std::string key = "HKEY_USERS";
  // Paths are taken from the root key, with or without the leading separator.
  if (!path.empty() && path.front() != '\\') key += '\\';
  // For example "Software\\X" and "\\Software\\X" both become "HKEY_USERS\\Software\\X", and an
  // empty path names HKEY_USERS itself.
  key += path;
  if (!registry->HasKey(key)) return nullptr;
  return std::make_unique<FileKey>(std::move(*registry), std::move(key));
}

}  // namespace marulex::posix

#pragma once
// Elements numbered in the order they were added, kept in fixed chunks: adding
// one never moves the others, so a growing store copies nothing and touches
// each page of memory once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace importer {

template <typename T, std::size_t kPerChunk = 1024>
class ChunkedStore {
 public:
  // A new element as T() made it.
  std::uint32_t Add() {
    const auto at = static_cast<std::uint32_t>(size_);
    if (size_ % kPerChunk == 0) chunks_.push_back(std::make_unique<T[]>(kPerChunk));
    ++size_;
    return at;
  }
  std::uint32_t Add(const T& value) {
    const std::uint32_t at = Add();
    (*this)[at] = value;
    return at;
  }
  T& operator[](std::uint32_t at) { return chunks_[at / kPerChunk][at % kPerChunk]; }
  const T& operator[](std::uint32_t at) const { return chunks_[at / kPerChunk][at % kPerChunk]; }
  std::size_t Size() const { return size_; }
  void Clear() {
    chunks_.clear();
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace importer

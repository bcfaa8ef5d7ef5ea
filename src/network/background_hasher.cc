#include "network/background_hasher.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmo {

BackgroundHasher::BackgroundHasher() : hasher_(Sha256::create()), blocks_(kBlockCount) {
  if (!hasher_) {
    error_ = hasher_.error();
  }
  for (size_t i = 0; i < blocks_.size(); ++i) {
    free_.push_back(i);
  }
}

BackgroundHasher::~BackgroundHasher() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    abandoned_ = true;
  }
  block_full_.notify_one();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void BackgroundHasher::feed(std::span<const std::byte> data) {
  if (data.empty()) {
    return;
  }
  if (!thread_.joinable() && !filling_ && data.size() <= kBlockBytes - hashed_here_) {
    hash_here(data);
    hashed_here_ += data.size();
    return;
  }
  while (!data.empty()) {
    const std::span<std::byte> space = room();
    const size_t taken = std::min(data.size(), space.size());
    std::memcpy(space.data(), data.data(), taken);
    commit(taken);
    data = data.subspan(taken);
  }
}

std::span<std::byte> BackgroundHasher::room() {
  if (!filling_) {
    std::unique_lock lock(mutex_);
    block_free_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
    Block& taken = blocks_[*filling_];
    taken.used = 0;
    if (!taken.bytes) {
      taken.bytes = std::make_unique_for_overwrite<std::byte[]>(kBlockBytes);
    }
  }
  Block& block = blocks_[*filling_];
  return block.all().subspan(block.used);
}

void BackgroundHasher::commit(size_t bytes) {
  if (!filling_ || bytes == 0) {
    return;
  }
  Block& block = blocks_[*filling_];
  block.used += std::min(bytes, kBlockBytes - block.used);
  if (block.used == kBlockBytes) {
    hand_over_filling();
  }
}

// The first full block starts the hashing thread, which takes the digest
// over from the calling thread.
void BackgroundHasher::hand_over_filling() {
  {
    std::lock_guard lock(mutex_);
    full_.push_back(*filling_);
  }
  filling_.reset();
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { hash_blocks(); });
  }
  block_full_.notify_one();
}

void BackgroundHasher::hash_here(std::span<const std::byte> data) {
  if (error_) {
    return;
  }
  if (OsStatus fed = hasher_->update(data); !fed) {
    error_ = fed.error();
  }
}

// No block was ever full: what the block being filled holds is hashed here,
// after what feed() hashed here before it.
OsResult<Sha256Digest> BackgroundHasher::finish_here() {
  if (filling_) {
    Block& block = blocks_[*filling_];
    hash_here(block.all().first(block.used));
    filling_.reset();
  }
  if (error_) {
    return std::unexpected(*error_);
  }
  return hasher_->finish();
}

OsResult<Sha256Digest> BackgroundHasher::finish() {
  if (!thread_.joinable()) {
    return finish_here();
  }
  if (filling_) {
    hand_over_filling();
  }
  std::unique_lock lock(mutex_);
  ending_ = true;
  block_full_.notify_one();
  block_free_.wait(lock, [this] { return finished_; });
  return result_;
}

// Runs on the hashing thread until finish() or the destructor ends it. A
// hashing error is kept and the rest is drained unhashed, so feed() never
// waits for a thread that has given up.
void BackgroundHasher::hash_blocks() {
  std::unique_lock lock(mutex_);
  for (;;) {
    block_full_.wait(lock, [this] { return !full_.empty() || ending_; });
    if (abandoned_ || (full_.empty() && ending_)) {
      break;
    }
    const size_t index = full_.front();
    full_.pop_front();
    lock.unlock();
    Block& block = blocks_[index];
    hash_here(block.all().first(block.used));
    lock.lock();
    free_.push_back(index);
    block_free_.notify_one();
  }
  if (error_) {
    result_ = std::unexpected(*error_);
  } else if (!abandoned_) {
    lock.unlock();
    OsResult<Sha256Digest> digest = hasher_->finish();
    lock.lock();
    result_ = std::move(digest);
  }
  finished_ = true;
  block_free_.notify_all();
}

}  // namespace velmo

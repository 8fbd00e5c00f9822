# The two commands of the README: `make demo` and `make test`.
BUILD_TEST    ?= build/test
BUILD_RELEASE ?= build/release
BUILD_TSAN    ?= build/tsan
PREFIX        ?= /usr/local
JOBS          ?= $(shell nproc)

.PHONY: all deps test unit demo release install deb clean fuzz tsan

all: release

deps:
	@bash scripts/install-deps.sh

$(BUILD_TEST)/build.ninja:
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_TESTS=ON

$(BUILD_RELEASE)/build.ninja:
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF

# Unit and end-to-end tests, built with AddressSanitizer and UBSan.
test: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure

$(BUILD_TSAN)/build.ninja:
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARN_TSAN=ON -DTARN_TESTS=ON

# The unit tests and the end-to-end tests of batches over several
# connections, built with ThreadSanitizer; any report fails.
tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	bash scripts/run-tsan.sh $(BUILD_TSAN)

unit: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	$(BUILD_TEST)/tarn_tests

# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60).
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash tests/fuzz/run_fuzz.sh

release: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

# Starts Tarn in a private demo home, logged in to a demo FTP server on loopback.
demo: release
	@bash scripts/demo.sh $(BUILD_RELEASE)/tarn

install: release
	install -D -m 0755 $(BUILD_RELEASE)/tarn $(DESTDIR)$(PREFIX)/bin/tarn
	install -D -m 0644 nls/english.nls $(DESTDIR)$(PREFIX)/lib/tarn/english.nls
	install -D -m 0644 etc/tarn.ini $(DESTDIR)$(PREFIX)/lib/tarn/tarn.ini
	install -D -m 0644 doc/tarn.1 $(DESTDIR)$(PREFIX)/share/man/man1/tarn.1

# The Debian package tarn_VERSION_ARCH.deb, in DEB_DIR, from the release build.
DEB_DIR ?= build
deb: release
	bash scripts/make-deb.sh $(BUILD_RELEASE) $(DEB_DIR)

clean:
	rm -rf build

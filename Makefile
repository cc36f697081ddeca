# make test: install what is missing, configure, build (with gcc, and with clang to keep both clean) and run
# every test.
# make sanitize: the whole suite again, built with the address and undefined-behaviour sanitizers.
# make fuzz: build the fuzzing harnesses (clang) and run each for FUZZ_SECONDS seconds.
# make bench: build and run every benchmark.
# make run: install what is missing, build what is missing, then start the application (which starts its helper) on $DISPLAY.
# make install PREFIX=<folder>: the programs, their resources and desktop entries under the prefix.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp

.PHONY: all deps configure build clang test sanitize fuzz bench run install clean

all: build

deps:
	./scripts/install-deps

configure:
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

# The whole tree built with clang as well; its warnings are errors too. Only the gcc build's tests run;
# the fuzzing harnesses, built there too, each run once over their seeds.
clang:
	cmake --preset clang
	cmake --build --preset clang -j $(JOBS)
	./scripts/run-fuzzers build-clang 0

test: deps build clang
	ctest --preset default -j $(JOBS)

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	$(SANITIZER_ENV) ctest --preset sanitize -j $(JOBS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target fuzzers
	./scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# Every benchmark program (the executables only, not the build's own folders beside them); a program that
# fails is named and fails the run, after the others have run.
bench: build
	@status=0; \
	for b in $$(find build/bench -maxdepth 1 -type f -perm -u+x -name 'bench_*' | sort); do \
	  echo "== $$b"; "$$b" || { echo "** $$b failed"; status=1; }; \
	done; exit $$status

# The programs need a display; without one this says so and fails before building anything.
run:
	@if [ -z "$$DISPLAY" ]; then echo "make run: no display (DISPLAY is not set); run it in a graphical session" >&2; exit 1; fi
	./scripts/install-deps
	@[ -f build/build.ninja ] || cmake --preset default
	cmake --build --preset default -j $(JOBS) --target Ravik RavikHelper
	./build/Ravik

install: configure
	cmake -S . -B build -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build --preset default -j $(JOBS) --target Ravik RavikHelper QuickLookPreview
	cmake --install build

clean:
	rm -rf build build-clang build-debug build-sanitize build-fuzz

# make test: install what is missing, configure, build and run every test.
# make bench: build and run the benchmarks.
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

all: build

deps:
	./scripts/install-deps

configure:
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

test: deps build
	ctest --preset default -j $(JOBS)

bench: build
	@for b in build/bench/bench_*; do echo "== $$b"; "$$b"; done

clean:
	rm -rf build build-debug

// The module that the catalogue plugin (scripts/catalogue.mjs) provides to the tests.
declare module 'virtual:korvane/builtin-catalogue' {
  const catalogue: import('../../src/catalogue/types').Catalogue;
  export default catalogue;
}

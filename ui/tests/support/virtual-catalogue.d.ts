// The module that the build's catalogue plugin (scripts/catalogue.mjs) provides.
declare module 'virtual:korvane/builtin-catalogue' {
  const catalogue: import('./types').Catalogue;
  export default catalogue;
}

// Preact fills in a component stack for error boundaries only with its debug
// build. This wraps its error hook (options.__e, the same one preact/debug
// wraps) to add a light one: the component names from the failing one up.
import { options, type VNode } from 'preact';

type InternalVNode = VNode & { __?: InternalVNode | null };
type ErrorHook = (error: unknown, vnode: InternalVNode, oldVNode: unknown, errorInfo?: { componentStack?: string }) => void;

export function componentStack(vnode: InternalVNode | null | undefined): string {
  const lines: string[] = [];
  for (let node = vnode; node; node = node.__) {
    const type = node.type as unknown;
    if (typeof type === 'function') {
      const component = type as { displayName?: string; name?: string };
      lines.push(`  in ${component.displayName || component.name || 'Anonymous'}`);
    }
  }
  return lines.join('\n');
}

let installed = false;

export function installComponentStacks(): void {
  if (installed) return;
  installed = true;
  const hooks = options as unknown as { __e?: ErrorHook };
  const next = hooks.__e;
  hooks.__e = (error, vnode, oldVNode, errorInfo = {}) => {
    errorInfo.componentStack ??= componentStack(vnode);
    next?.(error, vnode, oldVNode, errorInfo);
  };
}

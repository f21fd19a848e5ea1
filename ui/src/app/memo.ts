import { Component, type FunctionComponent } from 'preact';
import { shallowEqual } from '../store/use-store';

/**
 * The component, rendered again only when a prop changed (by identity) or a store pick it reads
 * did: a list that renders again leaves its unchanged items alone.
 */
export function memo<P extends object>(render: FunctionComponent<P>): FunctionComponent<P> {
  class Memo extends Component<P> {
    static displayName = render.name;
    override shouldComponentUpdate(next: P) {
      return !shallowEqual<object>(this.props, next);
    }
    override render(props: P) {
      return render(props);
    }
  }
  return Memo as unknown as FunctionComponent<P>;
}
